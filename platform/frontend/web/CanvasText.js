// The browser's side of CanvasTextRasterizer: one offscreen 2D canvas that each text is drawn
// into, white on transparent, lines broken at the wrap width (between any two characters of
// Chinese, at spaces where there are any).
mergeInto(LibraryManager.library, {
  $frogjumpText: { canvas: null, context: null },

  frogjump_text_draw__deps: ['$frogjumpText'],
  frogjump_text_draw: function (text, pixelSize, wrapWidth, widthOut, heightOut) {
    if (!frogjumpText.canvas) {
      frogjumpText.canvas = document.createElement('canvas');
      frogjumpText.context = frogjumpText.canvas.getContext('2d', { willReadFrequently: true });
    }
    var context = frogjumpText.context;
    var font = pixelSize + 'px "Noto Sans CJK SC", "PingFang SC", "Microsoft YaHei", ' +
      '"WenQuanYi Micro Hei", sans-serif';
    context.font = font;
    var lines = [];
    UTF8ToString(text).split('\n').forEach(function (paragraph) {
      if (wrapWidth <= 0) {
        lines.push(paragraph);
        return;
      }
      var line = '';
      var lastSpace = -1;
      Array.from(paragraph).forEach(function (character) {
        var longer = line + character;
        if (line !== '' && context.measureText(longer).width > wrapWidth) {
          if (lastSpace > 0 && character !== ' ') {
            lines.push(line.slice(0, lastSpace));
            line = line.slice(lastSpace + 1) + character;
          } else {
            lines.push(line);
            line = character === ' ' ? '' : character;
          }
          lastSpace = -1;
        } else {
          line = longer;
        }
        if (character === ' ') lastSpace = line.length - 1;
      });
      lines.push(line);
    });
    var metrics = context.measureText('国Ag');
    var ascent = Math.ceil(metrics.fontBoundingBoxAscent || pixelSize * 0.95);
    var descent = Math.ceil(metrics.fontBoundingBoxDescent || pixelSize * 0.25);
    var lineHeight = ascent + descent;
    var width = 1;
    lines.forEach(function (line) {
      width = Math.max(width, Math.ceil(context.measureText(line).width));
    });
    var height = lineHeight * lines.length;
    frogjumpText.canvas.width = width;
    frogjumpText.canvas.height = height;
    context.font = font;  // resizing the canvas resets its state
    context.clearRect(0, 0, width, height);
    context.fillStyle = '#ffffff';
    context.textBaseline = 'alphabetic';
    lines.forEach(function (line, index) {
      context.fillText(line, 0, ascent + index * lineHeight);
    });
    HEAP32[widthOut >> 2] = width;
    HEAP32[heightOut >> 2] = height;
  },

  // The width of one line and the distance between lines, as frogjump_text_draw lays them out.
  frogjump_text_measure__deps: ['$frogjumpText'],
  frogjump_text_measure: function (text, pixelSize, widthOut, lineHeightOut) {
    if (!frogjumpText.canvas) {
      frogjumpText.canvas = document.createElement('canvas');
      frogjumpText.context = frogjumpText.canvas.getContext('2d', { willReadFrequently: true });
    }
    var context = frogjumpText.context;
    context.font = pixelSize + 'px "Noto Sans CJK SC", "PingFang SC", "Microsoft YaHei", ' +
      '"WenQuanYi Micro Hei", sans-serif';
    var metrics = context.measureText('国Ag');
    var ascent = Math.ceil(metrics.fontBoundingBoxAscent || pixelSize * 0.95);
    var descent = Math.ceil(metrics.fontBoundingBoxDescent || pixelSize * 0.25);
    HEAPF32[widthOut >> 2] = Math.ceil(context.measureText(UTF8ToString(text)).width);
    HEAPF32[lineHeightOut >> 2] = ascent + descent;
  },

  frogjump_text_pixels__deps: ['$frogjumpText'],
  frogjump_text_pixels: function (rgba) {
    var canvas = frogjumpText.canvas;
    var image = frogjumpText.context.getImageData(0, 0, canvas.width, canvas.height);
    HEAPU8.set(image.data, rgba);
  },
});
