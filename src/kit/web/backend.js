// The page's side of the browser backend: the canvas the frames are copied to, fitted to the
// window, and the page's presses, taps and keys handed to the program.
mergeInto(LibraryManager.library, {
  $QuillmossPage: {
    canvas: null,  // the canvas on the page, its backing store whole blocks of game pixels
    context: null,
    frame: null,  // the frame at the game's own size, kept whole to draw again at any size
    frameContext: null,
    width: 0,
    height: 0,
    scale: 1,  // backing-store pixels per game pixel, a whole number
    ratio: 1,  // the device pixel ratio it was fitted for
    listeners: [],
    away: false,  // the keyboard left the game for the page (Tab past its last place)

    // Whether a key is the game's: pressed on the canvas, or on the page where nothing has the
    // focus, unless the keyboard has left the game; never on the page's own controls.
    forTheGame: function(event) {
      var page = QuillmossPage;
      var target = event.target;
      if (target === page.canvas) return true;
      return !page.away && (target === document.body || target === document.documentElement ||
                            target === window || target === document);
    },

    // The canvas takes the keys from a press on it (the press's own effect is stopped, and with
    // it the focus it would give).
    focusGame: function() {
      var canvas = QuillmossPage.canvas;
      if (canvas.tabIndex >= 0 && document.activeElement !== canvas) {
        canvas.focus({preventScroll: true});
      }
    },

    // The room the page leaves the game: the page may say (Module.fitArea), else the window
    // less the page's own line below the game.
    area: function() {
      if (Module['fitArea']) return Module['fitArea']();
      var line = document.getElementById('quillmoss-line');
      var below = line ? line.getBoundingClientRect().height : 0;
      return {width: window.innerWidth, height: window.innerHeight - below};
    },

    // The largest whole number of CSS pixels per game pixel that fits, or, where not even one
    // fits, the game scaled down to fit with its shape kept (the page's own script sizes the
    // canvas by the same rule before the program runs). The backing store holds each game pixel
    // as a block of a whole number of its pixels, as many as the device shows of it (at least
    // one), and the browser scales it to the size shown: only what changed is written at each
    // frame, at any scale.
    fit: function() {
      var page = QuillmossPage;
      var area = page.area();
      var fits = Math.min(area.width / page.width, area.height / page.height);
      var factor = fits >= 1 ? Math.floor(fits) : Math.max(fits, 0.05);
      var ratio = window.devicePixelRatio || 1;
      page.ratio = ratio;
      var shownWidth = Math.max(1, Math.round(page.width * factor * ratio));
      var shownHeight = Math.max(1, Math.round(page.height * factor * ratio));
      var scale = Math.max(1, Math.floor(shownWidth / page.width + 1e-9));
      var canvas = page.canvas;
      canvas.style.width = (shownWidth / ratio) + 'px';
      canvas.style.height = (shownHeight / ratio) + 'px';
      // Enlarged, the blocks stay sharp; made smaller, the picture is averaged, not thinned out.
      canvas.style.imageRendering = shownWidth < page.width ? 'auto' : 'pixelated';
      if (canvas.width !== page.width * scale || canvas.height !== page.height * scale) {
        canvas.width = page.width * scale;
        canvas.height = page.height * scale;
      }
      page.scale = scale;
      page.context.imageSmoothingEnabled = false;
      page.showAll();
    },

    showAll: function() {
      var page = QuillmossPage;
      page.context.drawImage(page.frame, 0, 0, page.canvas.width, page.canvas.height);
    },

    // One changed region of the frame onto the page's canvas: put there as it is, or enlarged
    // into whole blocks (drawing one canvas onto another would copy all of the one drawn from,
    // at every frame).
    show: function(image, x, y) {
      var page = QuillmossPage;
      var s = page.scale;
      if (s === 1) {
        page.context.putImageData(image, x, y);
      } else {
        page.context.putImageData(page.enlarge(image, s), x * s, y * s);
      }
    },

    // The image with each pixel made a block of s x s.
    enlarge: function(image, s) {
      var width = image.width, height = image.height;
      var large = new ImageData(width * s, height * s);
      var from = new Uint32Array(image.data.buffer, image.data.byteOffset, width * height);
      var to = new Uint32Array(large.data.buffer);
      var span = width * s;
      for (var y = 0; y < height; ++y) {
        var row = y * s * span;
        for (var x = 0; x < width; ++x) {
          var pixel = from[y * width + x];
          for (var i = 0; i < s; ++i) to[row + x * s + i] = pixel;
        }
        for (var j = 1; j < s; ++j) to.copyWithin(row + j * span, row, row + span);
      }
      return large;
    },

    // The game pixel under an event's point, whatever the page's zoom and the canvas's size.
    gamePoint: function(event) {
      var page = QuillmossPage;
      var box = page.canvas.getBoundingClientRect();
      var x = Math.floor((event.clientX - box.left) * page.width / box.width);
      var y = Math.floor((event.clientY - box.top) * page.height / box.height);
      return [Math.min(Math.max(x, 0), page.width - 1), Math.min(Math.max(y, 0), page.height - 1)];
    },

    listen: function(target, type, handler, options) {
      target.addEventListener(type, handler, options);
      QuillmossPage.listeners.push([target, type, handler, options]);
    },
  },

  quillmoss_web_open__deps: ['$QuillmossPage'],
  quillmoss_web_open: function(width, height) {
    var page = QuillmossPage;
    var canvas = Module['canvas'] || document.getElementById('quillmoss');
    if (!canvas || !canvas.getContext) return -1;
    page.canvas = canvas;
    page.context = canvas.getContext('2d', {alpha: false});
    page.width = width;
    page.height = height;
    page.frame = document.createElement('canvas');
    page.frame.width = width;
    page.frame.height = height;
    page.frameContext = page.frame.getContext('2d', {alpha: false});
    // The frame at the game's own size, for the page's tests.
    Module['quillmossFrame'] = page.frame;
    canvas.style.touchAction = 'none';
    canvas.style.userSelect = 'none';
    canvas.style.webkitUserSelect = 'none';
    canvas.style.webkitTouchCallout = 'none';
    page.fit();

    // Mouse buttons as the page numbers them (left, middle, right) to the game's.
    var buttons = [1, 4, 2];
    page.listen(canvas, 'mousedown', function(event) {
      event.preventDefault();
      page.focusGame();
      // A touch's own press is taken at pointerdown; the mouse events a browser makes of it
      // would press a second time.
      if (event.sourceCapabilities && event.sourceCapabilities.firesTouchEvents) return;
      var button = buttons[event.button];
      if (!button) return;
      var point = page.gamePoint(event);
      _quillmoss_web_press(button, point[0], point[1]);
    });
    page.listen(canvas, 'pointerdown', function(event) {
      if (event.pointerType === 'mouse') return;
      // Stops the mouse events the browser would make of the touch.
      event.preventDefault();
      page.focusGame();
      if (!event.isPrimary) return;
      var point = page.gamePoint(event);
      _quillmoss_web_press(1, point[0], point[1]);
    });
    page.listen(
        canvas, 'touchstart', function(event) { event.preventDefault(); }, {passive: false});
    page.listen(canvas, 'contextmenu', function(event) { event.preventDefault(); });
    page.listen(canvas, 'selectstart', function(event) { event.preventDefault(); });
    page.listen(canvas, 'dblclick', function(event) { event.preventDefault(); });
    var key = function(down) {
      return function(event) {
        if (event.ctrlKey || event.altKey || event.metaKey) return;
        if (!page.forTheGame(event)) return;
        if (_quillmoss_web_key(event.keyCode, down, event.shiftKey, event.repeat)) {
          event.preventDefault();
        }
      };
    };
    page.listen(window, 'keydown', key(1));
    page.listen(window, 'keyup', key(0));
    page.listen(window, 'blur', function() { _quillmoss_web_blur(); });
    page.listen(canvas, 'focus', function() { page.away = false; });
    page.listen(document, 'visibilitychange', function() {
      if (!document.hidden) page.showAll();
      _quillmoss_web_visible(document.hidden ? 0 : 1);
    });
    page.listen(window, 'resize', function() { page.fit(); });
    // A change of the device's pixel ratio (the page zoomed, the window moved to another screen).
    var watchRatio = function() {
      var query = window.matchMedia('(resolution: ' + (window.devicePixelRatio || 1) + 'dppx)');
      var changed = function() {
        query.removeEventListener('change', changed);
        page.fit();
        watchRatio();
      };
      query.addEventListener('change', changed);
    };
    watchRatio();
    if (document.hidden) _quillmoss_web_visible(0);
    return 0;
  },

  quillmoss_web_close__deps: ['$QuillmossPage'],
  quillmoss_web_close: function() {
    var page = QuillmossPage;
    page.listeners.forEach(function(
        entry) { entry[0].removeEventListener(entry[1], entry[2], entry[3]); });
    page.listeners = [];
  },

  quillmoss_web_present__deps: ['$QuillmossPage'],
  quillmoss_web_present: function(pixels, x, y, width, height) {
    var page = QuillmossPage;
    // A ratio that changed without telling (as an emulated screen's does) is seen at the next
    // frame.
    if ((window.devicePixelRatio || 1) !== page.ratio) page.fit();
    var bytes = new Uint8ClampedArray(HEAPU8.buffer, pixels, width * height * 4);
    var image = new ImageData(bytes, width, height);
    page.frameContext.putImageData(image, x, y);
    page.show(image, x, y);
  },

  // Tab went past the game's last place (or Shift+Tab before its first): where the canvas is
  // one of the page's places to Tab to, the focus goes on to the page's next control after it
  // (or before it), or, where there is none, off the canvas to the browser's own.
  quillmoss_web_leave__deps: ['$QuillmossPage'],
  quillmoss_web_leave: function(backwards) {
    var page = QuillmossPage;
    var canvas = page.canvas;
    if (!canvas || canvas.tabIndex < 0) return 0;
    var controls = Array.prototype.filter.call(
        document.querySelectorAll('a[href], button, input, select, textarea, summary, [tabindex]'),
        function(element) {
          return element !== canvas && element.tabIndex >= 0 && !element.disabled &&
                 element.getClientRects().length > 0;
        });
    var next = null;
    for (var i = 0; i < controls.length; ++i) {
      var after = canvas.compareDocumentPosition(controls[i]) & Node.DOCUMENT_POSITION_FOLLOWING;
      if (backwards ? !after : after) {
        next = controls[i];
        if (!backwards) break;
      }
    }
    page.away = true;
    if (next) next.focus();
    else canvas.blur();
    return 1;
  },

  // The game has ended with this status: the page says so (Module.onEnded), if it listens, and
  // why when the browser refused the save its storage (the refusal files.cpp keeps, if any).
  quillmoss_web_ended: function(status) {
    if (Module['onEnded']) Module['onEnded'](status, Module['storageRefusal']);
  },
});
