#pragma once
// What the preview's web module offers a page: three calls on the bytes of a settings file.
// The module is one JavaScript file with the WebAssembly inside (build/web/zephyrun-web.js, built by
// the `web` preset); the node command (build/web/zephyrun-preview.cjs) is the same code with a main.
//
// Loading (browser, also from file://):
//   <script src="zephyrun-web.js"></script>  (or the file's text inlined in a <script>)
//   ZephyrunPreview().then((zephyrun) => { ... });        // a factory: MODULARIZE, EXPORT_NAME
//
// Calling from JavaScript: the module adds three helpers that take the file as bytes (a Uint8Array,
// exactly the bytes of the file; null for "no settings file") and hide the memory handling:
//   zephyrun.report(bytes)                        -> string, the HTML report page
//   zephyrun.settings(bytes)                      -> array of setting objects (JSON.parse done)
//   zephyrun.edit(bytes, section, key, value)     -> Uint8Array, the edited file's bytes
// The C functions below are exported too (zephyrun._zephyrun_report etc., with _malloc/_free,
// HEAPU8, UTF8ToString, ccall, cwrap) for a caller that wants them.
//
// Strings returned stay valid until the next call of any of these functions. Every text is UTF-8.

#ifdef __cplusplus
extern "C" {
#endif

// The report page, byte for byte what `zephyrun-sim --ini FILE --report PAGE` writes for a file
// holding these bytes (present = 0: no settings file at all; ini and length are then ignored),
// but for the line naming the plugin.
const char* zephyrun_report(const char* ini, int length, int present);

// A JSON array, one object per setting of the plugin's table, in the table's order:
//   {"section": "GeneralMajor", "key": "MultiplierUpRate", "type": "bool"|"string"|"int"|"float",
//    "inForce": "1.05",     the value the plugin holds after loading this file (present = 0: after
//                           finding none), as text: "true"/"false", the text, or the number as the
//                           log writes it
//    "default": "1.05",     the default file's text
//    "rule": "0 to 10",     the rule's words as the default file and README write them ("" if none)
//    "min": 0, "max": 10,   JSON numbers where the rule has a finite bound, else null
//    "choices": [...]}      for keys and buttons the names the plugin accepts, else null
const char* zephyrun_settings(const char* ini, int length, int present);

// The file's bytes with that key's value set to "value" (a quoted TOML string; quotes and
// backslashes in it are escaped), every other byte kept (comments, layout, line ends, other keys).
// A key that is missing is added as the last key of its table; a missing table is added at the end
// of the file. A UTF-16 file is edited as its text and stays UTF-16. Returns the new bytes; their
// length is zephyrun_result_length() (a UTF-16 file holds NUL bytes).
const char* zephyrun_edit(const char* ini, int length, const char* section, const char* key, const char* value);

// The byte length of the last text returned (without its closing zero).
int zephyrun_result_length(void);

#ifdef __cplusplus
}
#endif
