# Makes the one-file preview page: the page's template with its style, the web module's script
# (the WebAssembly inside it), the plugin's default settings file and the page's script put in.
#   cmake -DTEMPLATE=page.html -DSTYLE=page.css -DSCRIPT=page.js -DMODULE=zephyrun-web.js
#         -DDEFAULT_INI=Zephyrun.ini -DOUT=Zephyrun-Preview.html -P AssemblePage.cmake
foreach(input IN ITEMS TEMPLATE STYLE SCRIPT MODULE DEFAULT_INI)
  if(NOT EXISTS "${${input}}")
    message(FATAL_ERROR "AssemblePage: no ${input} at '${${input}}'")
  endif()
endforeach()
file(READ "${TEMPLATE}" page)
file(READ "${STYLE}" style)
file(READ "${SCRIPT}" script)
file(READ "${MODULE}" module)
# The default file goes in as bytes (hexadecimal), whatever it holds.
file(READ "${DEFAULT_INI}" defaultIni HEX)

# A script put inside <script> ends at the first "</script": neither may hold one.
foreach(part IN ITEMS script module)
  string(TOLOWER "${${part}}" lower)
  string(FIND "${lower}" "</script" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "AssemblePage: the ${part} holds </script at ${at}: it cannot be put inside the page")
  endif()
endforeach()

foreach(mark IN ITEMS @PAGE_CSS@ @DEFAULT_INI_HEX@ @PAGE_JS@ @MODULE_JS@)
  string(FIND "${page}" "${mark}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "AssemblePage: the template lacks ${mark}")
  endif()
endforeach()
# The module last: nothing put in before it is searched again.
string(REPLACE "@PAGE_CSS@" "${style}" page "${page}")
string(REPLACE "@DEFAULT_INI_HEX@" "${defaultIni}" page "${page}")
string(REPLACE "@PAGE_JS@" "${script}" page "${page}")
string(REPLACE "@MODULE_JS@" "${module}" page "${page}")
file(WRITE "${OUT}.part" "${page}")
file(RENAME "${OUT}.part" "${OUT}")
