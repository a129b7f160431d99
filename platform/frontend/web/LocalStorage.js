// The browser's side of LocalStorageMirror.
mergeInto(LibraryManager.library, {
  frogjump_storage_read__deps: ['$stringToNewUTF8'],
  frogjump_storage_read: function (key) {
    try {
      var text = window.localStorage.getItem(UTF8ToString(key));
      return text === null ? 0 : stringToNewUTF8(text);
    } catch (error) {
      return 0;
    }
  },

  frogjump_storage_write: function (key, text) {
    try {
      window.localStorage.setItem(UTF8ToString(key), UTF8ToString(text));
      return 1;
    } catch (error) {
      return 0;
    }
  },
});
