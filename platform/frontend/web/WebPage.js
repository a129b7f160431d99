// The page around the game: the canvas's size (the whole window, in device pixels but no more
// than two per CSS pixel) and the safe-area insets of a phone's notch and home bar, pointer and
// key events handed to WebFrontend, a hidden text field that brings up the phone's keyboard
// while a name is typed, and links opened in a new tab.
mergeInto(LibraryManager.library, {
  $frogjumpPage: { field: null, wanted: false },

  frogjump_page_listen__deps: ['$frogjumpPage', '$stringToNewUTF8', 'malloc', 'free'],
  frogjump_page_listen: function (frontend) {
    var canvas = Module['canvas'];
    // A hidden element padded by the insets: computed styles give env() in CSS pixels.
    var insets = document.createElement('div');
    insets.style.cssText = 'position:fixed;visibility:hidden;pointer-events:none;' +
      'padding:env(safe-area-inset-top) env(safe-area-inset-right) ' +
      'env(safe-area-inset-bottom) env(safe-area-inset-left);';
    document.body.appendChild(insets);
    var sendInsets = function (width, height) {
      var style = window.getComputedStyle(insets);
      var inset = function (side) { return parseFloat(style['padding' + side]) || 0; };
      Module['_frogjump_page_safe_area'](frontend, inset('Top') / height, inset('Right') / width,
                                          inset('Bottom') / height, inset('Left') / width);
    };
    var fit = function () {
      var height = window.innerHeight;
      var width = window.innerWidth;
      sendInsets(width, height);
      canvas.style.width = width + 'px';
      canvas.style.height = height + 'px';
      // Sharper than two device pixels per CSS pixel is hardly seen on a phone, and three
      // cost 2.25 times the pixels of two.
      var ratio = Math.min(window.devicePixelRatio || 1, 2);
      canvas.width = Math.round(width * ratio);
      canvas.height = Math.round(height * ratio);
    };
    fit();
    window.addEventListener('resize', fit);
    var withText = function (text, use) {
      var pointer = stringToNewUTF8(text);
      try {
        use(pointer);
      } finally {
        _free(pointer);
      }
    };
    // Only the first pointer down counts, until it lifts.
    var primary = null;
    var send = function (change, event) {
      var box = canvas.getBoundingClientRect();
      var x = (event.clientX - box.left) * canvas.width / box.width;
      var y = canvas.height - (event.clientY - box.top) * canvas.height / box.height;
      Module['_frogjump_page_pointer'](frontend, change, x, y);
    };
    canvas.addEventListener('pointerdown', function (event) {
      if (primary !== null || (event.pointerType === 'mouse' && event.button !== 0)) return;
      primary = event.pointerId;
      canvas.setPointerCapture(event.pointerId);
      event.preventDefault();
      send(0, event);
    });
    var release = function (event) {
      if (event.pointerId !== primary) return;
      primary = null;
      send(1, event);
      // A press on the canvas takes the focus away; a phone shows its keyboard only when the
      // field is focused from within a press.
      if (frogjumpPage.wanted) frogjumpPage.field.focus({ preventScroll: true });
    };
    canvas.addEventListener('pointerup', release);
    canvas.addEventListener('pointercancel', release);
    canvas.addEventListener('pointermove', function (event) {
      if (primary === null || event.pointerId === primary) send(2, event);
    });
    canvas.addEventListener('contextmenu', function (event) { event.preventDefault(); });
    // A notch is about 100 pixels or 3 lines of a page's scrolling; up the list is positive.
    canvas.addEventListener('wheel', function (event) {
      event.preventDefault();
      var notches = -event.deltaY / (event.deltaMode === 0 ? 100 : 3);
      var box = canvas.getBoundingClientRect();
      var x = (event.clientX - box.left) * canvas.width / box.width;
      var y = canvas.height - (event.clientY - box.top) * canvas.height / box.height;
      Module['_frogjump_page_wheel'](frontend, x, y, notches);
    }, { passive: false });
    // Where a control shows, in CSS pixels from the canvas's upper-left corner, or null: for
    // scripts that drive the page, such as its tests.
    Module['controlRect'] = function (name) {
      var bounds = _malloc(16);
      try {
        var shown = 0;
        withText(name, function (text) {
          shown = Module['_frogjump_page_control_rect'](frontend, text, bounds);
        });
        if (!shown) return null;
        var pixels = HEAPF32.subarray(bounds >> 2, (bounds >> 2) + 4);
        var box = canvas.getBoundingClientRect();
        var scaleX = box.width / canvas.width;
        var scaleY = box.height / canvas.height;
        return { x: pixels[0] * scaleX, y: (canvas.height - pixels[1] - pixels[3]) * scaleY,
                 width: pixels[2] * scaleX, height: pixels[3] * scaleY };
      } finally {
        _free(bounds);
      }
    };

    var field = document.createElement('input');
    field.setAttribute('autocomplete', 'off');
    field.setAttribute('aria-hidden', 'true');
    field.style.cssText = 'position:fixed;left:0;bottom:0;width:1px;height:1px;opacity:0;';
    document.body.appendChild(field);
    frogjumpPage.field = field;
    field.addEventListener('input', function (event) {
      if (event.isComposing || field.value === '') return;
      withText(field.value, function (text) { Module['_frogjump_page_text'](frontend, text); });
      field.value = '';
    });
    field.addEventListener('compositionend', function () {
      if (field.value === '') return;
      withText(field.value, function (text) { Module['_frogjump_page_text'](frontend, text); });
      field.value = '';
    });
    var onKey = function (event) {
      if (event.key === 'Enter' || event.key === 'Backspace' || event.key === 'Escape') {
        if (event.isComposing) return;
        event.preventDefault();
        withText(event.key, function (key) { Module['_frogjump_page_key'](frontend, key); });
      }
    };
    field.addEventListener('keydown', onKey);
    window.addEventListener('keydown', function (event) {
      if (event.target !== field) onKey(event);
    });
  },

  frogjump_page_text_input__deps: ['$frogjumpPage'],
  frogjump_page_text_input: function (wanted) {
    var field = frogjumpPage.field;
    frogjumpPage.wanted = wanted !== 0;
    if (!field) return;
    if (wanted) {
      field.focus({ preventScroll: true });
    } else {
      field.blur();
    }
  },

  frogjump_page_origin__deps: ['$stringToNewUTF8'],
  frogjump_page_origin: function () {
    return stringToNewUTF8(window.location.origin);
  },

  frogjump_page_seed: function () {
    var seed = new URLSearchParams(window.location.search).get('seed');
    return seed !== null && /^[0-9]{1,9}$/.test(seed) ? Number(seed) : -1;
  },

  // What the player sees when the game cannot start (no WebGL 2, say); the reason is logged.
  frogjump_page_failed: function () {
    var notice = document.createElement('div');
    notice.id = 'status';
    notice.textContent = '无法启动游戏';
    document.body.appendChild(notice);
  },

  frogjump_page_open_link: function (url) {
    window.open(UTF8ToString(url), '_blank', 'noopener');
  },
});
