// Starts the game in the page once it holds the lock against a second tab, says how far its files
// have come while they load, opens how to play, and says on the page how the game ended: quit,
// stopped by the browser's storage, another tab, or a failure; all of it, and the game, in the
// player's language.
'use strict';
(function () {
  // The page's lines in each language of the game's catalogues (text.js), and the one the page and
  // the game speak: the first of the browser's languages a catalogue speaks, with its country or
  // without, else English. A browser that names none sees the game's own texts, the page's English.
  const kCatalogues = window.quillmossText || {};
  function chooseLanguage(asked) {
    for (const tag of asked) {
      const parts = String(tag).split('-');
      const language = parts[0].toLowerCase();
      const country = parts.length > 1 ? parts[parts.length - 1].toUpperCase() : '';
      if (country && kCatalogues[language + '_' + country]) return language + '_' + country;
      if (kCatalogues[language]) return language;
    }
    return asked.length > 0 ? 'en' : '';
  }
  const language = chooseLanguage(navigator.languages || [navigator.language].filter(Boolean));
  const kLines = kCatalogues[language] || {};
  // A line of the page in the player's language: "%s" stands for the next of `parts`, "%1$s",
  // "%2$s"... for the first, the second..., as a translation may need them in another order.
  function text(line, ...parts) {
    let next = 0;
    return (kLines[line] || line).replace(/%(?:(\d+)\$)?s|%%/g, function (directive, number) {
      if (directive === '%%') return '%';
      const part = number ? parts[Number(number) - 1] : parts[next++];
      return part === undefined ? '' : String(part);
    });
  }
  if (language) document.documentElement.lang = language.replace('_', '-');
  document.querySelectorAll('[data-text]').forEach(function (element) {
    element.textContent = text(element.textContent);
  });

  // The program Emscripten builds: a script whose factory makes one run of the game.
  const kProgramScript = 'quillmoss.js';
  const kProgramFactory = 'Quillmoss';
  // The program's code and its data (the images and the font), fetched by the page so that it
  // can say how far they have come (compressed where the browser inflates them itself).
  const kProgramCode = 'quillmoss.wasm';
  const kProgramData = 'quillmoss.data';
  // One game per origin at a time, as one copy per folder on the desktop.
  const kLockName = 'quillmoss';
  const kServiceWorker = 'service-worker.js';

  // The game's exit statuses: a quit, and a save that cannot be read or written.
  const kQuit = 0;
  const kSaveFailed = 1;

  const kEnded = text('Quillmoss has ended');
  const kOtherTab = text('Quillmoss is open in another tab, so it does not start here; close it there first.');
  const kNoStorage = text(
    'Quillmoss has stopped because this browser does not let the page keep data (site data is ' +
      'blocked for this site, or the window is private), and the game cannot play without its save.',
  );
  const kStorageFull = text(
    'Quillmoss has stopped because the browser gives this site no room to keep its save (its ' +
      'storage is full, or this window allows none); the save it already holds is unchanged.',
  );
  const kSaveLost = text('Quillmoss has stopped because its save could not be read or written.');
  const kNotKept = text('Offline play could not be kept on this host');
  const kStartAgain = text('Start again');
  const kTryAgain = text('Try again');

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
    show(state, text, state === 'ended' ? kStartAgain : kTryAgain);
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
    const detail = String(what || lastError || text('unknown failure')).trim();
    end('error', text('Quillmoss stopped on an error: %s', detail));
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
      failed(told || lastError || text('the game ended with status %s', status));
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
    return text('%s KB', Math.round(bytes / 1024));
  }

  // What has come of the program's files so far, by name: bytes come over the wire, and how many
  // there are when the host says (not when it compresses them as it sends them, when the bytes
  // read are more than the length it says).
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
      loadingText.textContent = text('Loading the game: %s of %s', Math.round(got / 1024), kilobytes(total));
      loadingBar.max = total;
      loadingBar.value = Math.min(got, total);
    } else {
      loadingText.textContent = text('Loading the game: %s', kilobytes(got));
    }
  }

  // One of the program's files, whole, counted as it comes over the wire (compressed where this
  // browser inflates it: program-files.js).
  function fetchCounted(name) {
    const counted = (fetched[name] = { got: 0, total: 0 });
    return window.quillmossProgramFiles.fetch(name, counted, showProgress).catch(function (error) {
      const why = error.status ? text('the answer was %s', error.status) : error.message || error;
      throw new Error(text("the program's %s could not be fetched (%s)", name, why));
    });
  }

  function startProgram(lockState) {
    const files = Promise.all([fetchCounted(kProgramCode), fetchCounted(kProgramData)]);
    let data = null;
    const program = {
      canvas: canvas,
      lockState: lockState,
      releaseLock: letGoOfLock,
      // The game's texts in the page's language.
      languages: language ? [language] : [],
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
        failed(what || text('the program aborted'));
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
      failed(text('the program %s could not be loaded', kProgramScript));
    };
    script.onload = function () {
      const factory = window[kProgramFactory];
      if (typeof factory !== 'function') {
        failed(text('the program %s has no %s', kProgramScript, kProgramFactory));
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

  // Runs `then` once the page's first picture is on the screen (the line, and over the canvas
  // what the page says while the game loads), or at once where there is none to wait for: a tab
  // out of sight, a browser that does not time its paints. The program's files are fetched only
  // then: fetched with the page, they come before that picture on a fast link, and Lighthouse's
  // slow phone, which replays the fast load, then takes the picture as waiting for all of them
  // (its largest paint at 1.5 s or at 4.3 s by which came first, instead of the page's own 0.9).
  function afterFirstPicture(then) {
    let done = false;
    function once() {
      if (done) return;
      done = true;
      then();
    }
    const timed =
      typeof PerformanceObserver === 'function' &&
      (PerformanceObserver.supportedEntryTypes || []).includes('paint');
    if (!timed || document.visibilityState === 'hidden') {
      once();
      return;
    }
    const observer = new PerformanceObserver(function (list) {
      if (list.getEntriesByName('first-contentful-paint').length === 0) return;
      observer.disconnect();
      once();
    });
    observer.observe({ type: 'paint', buffered: true });
    document.addEventListener('visibilitychange', function () {
      if (document.visibilityState === 'hidden') once();
    });
  }

  takeLock().then(function (lockState) {
    if (lockState === 'taken') {
      over = true;
      show('other-tab', kOtherTab, kTryAgain);
      return;
    }
    // Without a lock the program says once that it runs without one.
    afterFirstPicture(function () {
      startProgram(lockState);
    });
  });
})();
