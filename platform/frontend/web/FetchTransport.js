// The browser's side of FetchTransport: fetch with an abort signal, a time limit (for streams:
// the longest silence), a body handed over piece by piece for streams, and a body read as it
// arrives and dropped at its size limit for the others.
mergeInto(LibraryManager.library, {
  $frogjumpFetches: {},
  $frogjumpPassBytes__deps: ['malloc', 'free'],
  $frogjumpPassBytes: function (bytes, use) {
    var pointer = _malloc(bytes.length + 1);
    HEAPU8.set(bytes, pointer);
    HEAPU8[pointer + bytes.length] = 0;
    try {
      use(pointer, bytes.length);
    } finally {
      _free(pointer);
    }
  },

  frogjump_fetch_start__deps: ['$frogjumpFetches', '$frogjumpPassBytes', '$stringToNewUTF8'],
  frogjump_fetch_start: function (id, method, url, headers, body, bodyLength, timeout, stream,
                                  maxBodyBytes) {
    var controller = new AbortController();
    var exchange = { controller: controller, timer: 0, timedOut: false };
    frogjumpFetches[id] = exchange;
    var arm = function () {
      if (timeout <= 0) return;
      clearTimeout(exchange.timer);
      exchange.timer = setTimeout(function () {
        exchange.timedOut = true;
        controller.abort();
      }, timeout);
    };
    var finish = function (status, bytes, error) {
      clearTimeout(exchange.timer);
      if (frogjumpFetches[id] !== exchange) return;
      delete frogjumpFetches[id];
      var errorText = stringToNewUTF8(error);
      frogjumpPassBytes(bytes, function (pointer, length) {
        Module['_frogjump_fetch_done'](id, status, pointer, length, errorText,
                                      exchange.timedOut ? 1 : 0);
      });
      _free(errorText);
    };
    var init = { method: UTF8ToString(method), headers: {}, signal: controller.signal,
                 cache: 'no-store' };
    UTF8ToString(headers).split('\n').forEach(function (line) {
      var colon = line.indexOf(':');
      if (colon > 0) init.headers[line.slice(0, colon).trim()] = line.slice(colon + 1).trim();
    });
    if (init.method !== 'GET') init.body = HEAPU8.slice(body, body + bodyLength);
    arm();
    var status = 0;
    // The body piece by piece, so that one over its limit stops before it is all in memory.
    var readWhole = function (reader) {
      var pieces = [];
      var length = 0;
      var pump = function () {
        return reader.read().then(function (piece) {
          if (piece.done) {
            var whole = new Uint8Array(length);
            var at = 0;
            pieces.forEach(function (part) {
              whole.set(part, at);
              at += part.length;
            });
            finish(status, whole, '');
            return;
          }
          length += piece.value.length;
          if (maxBodyBytes > 0 && length > maxBodyBytes) {
            controller.abort();
            finish(status, new Uint8Array(0), 'the answer is larger than ' + maxBodyBytes + ' bytes');
            return;
          }
          pieces.push(piece.value);
          return pump();
        });
      };
      return pump();
    };
    fetch(UTF8ToString(url), init).then(function (response) {
      status = response.status;
      if (!response.body) {
        return finish(status, new Uint8Array(0), '');
      }
      var reader = response.body.getReader();
      if (!stream || status !== 200) {
        return readWhole(reader);
      }
      var pump = function () {
        return reader.read().then(function (piece) {
          if (piece.done) {
            finish(status, new Uint8Array(0), '');
            return;
          }
          arm();
          if (frogjumpFetches[id] !== exchange) return;
          frogjumpPassBytes(piece.value, function (pointer, length) {
            Module['_frogjump_fetch_chunk'](id, pointer, length);
          });
          return pump();
        });
      };
      return pump();
    }).catch(function (error) {
      finish(status, new Uint8Array(0), exchange.timedOut ? 'timed out' : String(error));
    });
  },

  frogjump_fetch_abort__deps: ['$frogjumpFetches'],
  frogjump_fetch_abort: function (id) {
    var exchange = frogjumpFetches[id];
    if (!exchange) return;
    delete frogjumpFetches[id];
    clearTimeout(exchange.timer);
    exchange.controller.abort();
  },
});
