# cmake -DPROGRAM=a.js -DPAGE=page.js -DHTML=mode13.html -DOUT=dir -P join.cmake
# The page's one script is the compiled program followed by the page's own.
file(READ ${PROGRAM} program)
file(READ ${PAGE} page)
# The program's WebAssembly is inside the script in base64. Emscripten 3.1.6
# decodes it with atob and a loop over every byte, a third of the page's
# start-up; browsers that decode base64 themselves (Uint8Array.fromBase64) do
# it several times faster. Without that pattern the page still works, slower.
set(decoder "function intArrayFromBase64(s){try{")
string(FIND "${program}" "${decoder}" at)
if(at LESS 0)
  message(WARNING "mode13.js: emscripten's base64 decoder not found; the page starts slower")
else()
  string(REPLACE "${decoder}"
    "function intArrayFromBase64(s){if(Uint8Array.fromBase64)return Uint8Array.fromBase64(s);try{"
    program "${program}")
endif()
file(WRITE ${OUT}/mode13.js "${program}\n${page}")
configure_file(${HTML} ${OUT}/mode13.html COPYONLY)
