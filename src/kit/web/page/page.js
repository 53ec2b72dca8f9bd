// Starts the game in the page once it holds the lock against a second tab, says how far its files
// have come while they load, opens how to play, and says on the page how the game ended: quit,
// stopped by the browser's storage, another tab, or a failure.
'use strict';
(function () {
  // The program Emscripten builds: a script whose factory makes one run of the game.
  const kProgramScript = 'quillmoss.js';
  const kProgramFactory = 'Quillmoss';
  // The program's code and its data (the images and the font), fetched by the page so that it
  // can say how far they have come.
  const kProgramCode = 'quillmoss.wasm';
  const kProgramData = 'quillmoss.data';
  // One game per origin at a time, as one copy per folder on the desktop.
  const kLockName = 'quillmoss';
  const kServiceWorker = 'service-worker.js';

  // The game's exit statuses: a quit, and a save that cannot be read or written.
  const kQuit = 0;
  const kSaveFailed = 1;

  const kEnded = 'Quillmoss has ended';
  const kOtherTab = 'Quillmoss is open in another tab, so it does not start here; close it there first.';
  const kNoStorage =
    'Quillmoss has stopped because this browser does not let the page keep data (site data is ' +
    'blocked for this site, or the window is private), and the game cannot play without its save.';
  const kStorageFull =
    'Quillmoss has stopped because the browser gives this site no room to keep its save (its ' +
    'storage is full, or this window allows none); the save it already holds is unchanged.';
  const kSaveLost = 'Quillmoss has stopped because its save could not be read or written.';
  const kNotKept = 'Offline play could not be kept on this host';
  const kLoading = 'Loading the game: ';

  const body = document.body;
  const messageText = document.getElementById('message-text');
  const messageButton = document.getElementById('message-button');
  const canvas = document.getElementById('quillmoss');
  const loadingText = document.getElementById('loading-text');
  const loadingBar = document.getElementById('loading-bar');

  let releaseLock = null;
  let over = false;
  let lastError = '';
  // What the program told the player when it could not start (the desktop's message box).
  let told = '';

  function show(state, text, button) {
    body.dataset.state = state;
    messageText.textContent = text;
    messageButton.textContent = button || '';
    messageButton.hidden = !button;
    if (button) messageButton.focus();
  }

  function letGoOfLock() {
    if (releaseLock) releaseLock();
    releaseLock = null;
  }

  // The first ending counts: an abort is also thrown, and a start that failed also returns.
  function end(state, text) {
    if (over) return;
    over = true;
    letGoOfLock();
    show(state, text, state === 'ended' ? 'Start again' : 'Try again');
  }

  // Once the game is over the program is left where it stopped: no key reaches it, nor a press
  // anywhere but on the page's own button.
  const kKeys = ['keydown', 'keyup', 'keypress'];
  const kPresses = ['mousedown', 'mouseup', 'pointerdown', 'pointerup', 'touchstart', 'touchend'];
  kKeys.concat(kPresses).forEach(function (type) {
    window.addEventListener(
      type,
      function (event) {
        if (!over) return;
        if (kKeys.includes(type) || !messageButton.contains(event.target)) {
          event.stopImmediatePropagation();
        }
      },
      true,
    );
  });

  function failed(what) {
    const detail = String(what || lastError || 'unknown failure').trim();
    end('error', 'Quillmoss stopped on an error: ' + detail);
  }

  // `refusal`: what the browser answered when it refused the save its storage, if it did.
  function exited(status, refusal) {
    if (status === kQuit) {
      end('ended', kEnded);
    } else if (status === kSaveFailed) {
      if (!refusal) end('refused', told || kSaveLost);
      else if (refusal.name === 'QuotaExceededError') end('refused', kStorageFull);
      else end('refused', kNoStorage);
    } else {
      failed(told || lastError || 'the game ended with status ' + status);
    }
  }

  // Resolves to "held" (kept until the game ends or the page goes), "taken", or why no lock can
  // be had: the game then runs without one, as on a desktop that cannot lock its folder.
  function takeLock() {
    if (!navigator.locks || !navigator.locks.request) {
      return Promise.resolve('this browser has no Web Locks');
    }
    return new Promise(function (resolve) {
      navigator.locks
        .request(kLockName, { ifAvailable: true }, function (lock) {
          if (!lock) {
            resolve('taken');
            return undefined;
          }
          resolve('held');
          return new Promise(function (release) {
            releaseLock = release;
          });
        })
        .catch(function (error) {
          resolve('the Web Locks API refused: ' + error);
        });
    });
  }

  // Bytes as the line shows them: whole kilobytes.
  function kilobytes(bytes) {
    return Math.round(bytes / 1024) + ' KB';
  }

  // What has come of the program's files so far, by name: bytes fetched, and how many there are
  // when the host says (not when it sends them compressed, which says the compressed size).
  const fetched = {};
  function showProgress() {
    let got = 0;
    let total = 0;
    let known = true;
    Object.keys(fetched).forEach(function (name) {
      got += fetched[name].got;
      total += fetched[name].total;
      known = known && fetched[name].total > 0;
    });
    if (known && total > 0) {
      loadingText.textContent = kLoading + Math.round(got / 1024) + ' of ' + kilobytes(total);
      loadingBar.max = total;
      loadingBar.value = Math.min(got, total);
    } else {
      loadingText.textContent = kLoading + kilobytes(got);
    }
  }

  // One of the program's files, whole, counted as it comes.
  function fetchCounted(name) {
    const counted = (fetched[name] = { got: 0, total: 0 });
    return fetch(name)
      .then(function (response) {
        if (!response.ok) throw new Error('the answer was ' + response.status);
        const length = Number(response.headers.get('Content-Length'));
        if (!response.headers.get('Content-Encoding') && length > 0) counted.total = length;
        showProgress();
        if (!response.body || !response.body.getReader) return response.arrayBuffer();
        const reader = response.body.getReader();
        const parts = [];
        const next = function () {
          return reader.read().then(function (part) {
            if (part.done) {
              const whole = new Uint8Array(counted.got);
              let at = 0;
              parts.forEach(function (bytes) {
                whole.set(bytes, at);
                at += bytes.length;
              });
              return whole.buffer;
            }
            parts.push(part.value);
            counted.got += part.value.length;
            showProgress();
            return next();
          });
        };
        return next();
      })
      .catch(function (error) {
        throw new Error('the program\'s ' + name + ' could not be fetched (' + (error.message || error) + ')');
      });
  }

  function startProgram(lockState) {
    const files = Promise.all([fetchCounted(kProgramCode), fetchCounted(kProgramData)]);
    let data = null;
    const program = {
      canvas: canvas,
      lockState: lockState,
      releaseLock: letGoOfLock,
      print: function (text) {
        console.log(text);
      },
      printErr: function (text) {
        lastError = String(text);
        console.error(text);
      },
      // The page runs main itself once the program and its data are in (callMain): main's
      // status comes back as its return value, a failure inside main as what it throws.
      noInitialRun: true,
      // The files the page fetched itself, handed to the program whole.
      wasmBinary: null,
      getPreloadedPackage: function (name) {
        return name === kProgramData ? data : null;
      },
      onAbort: function (what) {
        failed(what || 'the program aborted');
      },
      tellPlayer: function (sentence) {
        told = String(sentence);
      },
      // The game's own end (Escape, or the save failure's message let go), or a start that
      // failed.
      onEnded: function (status, refusal) {
        exited(status, refusal);
      },
    };
    // What fails outside main reaches the window: a trap in the animation frames the game plays
    // in once main has returned, what an abort throws after saying so, a file of the program's
    // that does not arrive.
    window.addEventListener('error', function (event) {
      if (body.dataset.state === 'playing' || body.dataset.state === 'starting') {
        const error = event.error;
        failed(error ? error.message || String(error) : event.message);
      }
    });
    window.addEventListener('unhandledrejection', function (event) {
      if (body.dataset.state === 'playing' || body.dataset.state === 'starting') {
        failed(event.reason && (event.reason.message || event.reason));
      }
    });
    const script = document.createElement('script');
    script.src = kProgramScript;
    script.onerror = function () {
      failed('the program ' + kProgramScript + ' could not be loaded');
    };
    script.onload = function () {
      const factory = window[kProgramFactory];
      if (typeof factory !== 'function') {
        failed('the program ' + kProgramScript + ' has no ' + kProgramFactory);
        return;
      }
      files
        .then(function (both) {
          program.wasmBinary = both[0];
          data = both[1];
          return factory(program);
        })
        .then(function (started) {
          if (over) return;
          // main returns 0 when the frames have begun (the game's own end then comes through
          // onEnded), else the status the run ended with, at its start.
          const status = started.callMain([]);
          if (status !== kQuit) exited(status);
          else if (!over) body.dataset.state = 'playing';
        })
        .catch(function (error) {
          failed(error && (error.message || error));
        });
    };
    document.body.appendChild(script);
  }

  messageButton.addEventListener('click', function () {
    window.location.reload();
  });

  // How to play, over the page until it is closed (its button, or Escape).
  const how = document.getElementById('how');
  document.getElementById('how-button').addEventListener('click', function () {
    if (how.showModal) how.showModal();
    else how.setAttribute('open', '');
  });

  // Said on the page's line when the site cannot be kept for offline play; the game plays on.
  function notKept(why) {
    console.warn('Quillmoss: the site is not kept for offline play:', why);
    if (document.getElementById('quillmoss-offline')) return;
    const note = document.createElement('span');
    note.id = 'quillmoss-offline';
    note.textContent = ' · ' + kNotKept;
    document.getElementById('quillmoss-line').appendChild(note);
  }

  // The site's files are kept by a service worker, so the game reloads and plays offline; it
  // says when it cannot keep them (a host that changes the page, or refuses one of the files).
  if ('serviceWorker' in navigator) {
    navigator.serviceWorker.addEventListener('message', function (event) {
      if (event.data && event.data.offline === 'not kept') notKept(event.data.why);
    });
    navigator.serviceWorker.register(kServiceWorker).catch(notKept);
  } else {
    notKept('this browser keeps no service worker for this site');
  }

  takeLock().then(function (lockState) {
    if (lockState === 'taken') {
      over = true;
      show('other-tab', kOtherTab, 'Try again');
      return;
    }
    // Without a lock the program says once that it runs without one.
    startProgram(lockState);
  });
})();
