# cmake -DPROGRAM=a.js -DPAGE=page.js -DHTML=mode13.html -DOUT=dir -P join.cmake
# The page's one script is the compiled program followed by the page's own.
file(READ ${PROGRAM} program)
file(READ ${PAGE} page)
file(WRITE ${OUT}/mode13.js "${program}\n${page}")
configure_file(${HTML} ${OUT}/mode13.html COPYONLY)
