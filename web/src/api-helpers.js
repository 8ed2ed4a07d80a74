// The module's JavaScript helpers (web/Api.h): the file goes in as bytes, the answers come out as
// a string, the parsed table, or bytes.
function zephyrunCall(name, bytes, extra) {
  var present = bytes ? 1 : 0;
  var length = bytes ? bytes.length : 0;
  var pointer = Module["_malloc"](Math.max(length, 1));
  if (length) {
    HEAPU8.set(bytes, pointer);
  }
  var strings = [];
  var args = [pointer, length];
  if (name === "zephyrun_edit") {
    for (var i = 0; i < extra.length; ++i) {
      var size = lengthBytesUTF8(extra[i]) + 1;
      var at = Module["_malloc"](size);
      stringToUTF8(extra[i], at, size);
      strings.push(at);
      args.push(at);
    }
  } else {
    args.push(present);
  }
  try {
    var result = Module["_" + name].apply(null, args);
    var resultLength = Module["_zephyrun_result_length"]();
    return HEAPU8.slice(result, result + resultLength);
  } finally {
    Module["_free"](pointer);
    strings.forEach(function (at) { Module["_free"](at); });
  }
}
function zephyrunText(bytes) {
  return new TextDecoder("utf-8").decode(bytes);
}
Module["report"] = function (bytes) {
  return zephyrunText(zephyrunCall("zephyrun_report", bytes));
};
Module["settings"] = function (bytes) {
  return JSON.parse(zephyrunText(zephyrunCall("zephyrun_settings", bytes)));
};
Module["edit"] = function (bytes, section, key, value) {
  return zephyrunCall("zephyrun_edit", bytes || new Uint8Array(0), [section, key, value]);
};
