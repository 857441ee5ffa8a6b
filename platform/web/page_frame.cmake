# cmake -DFRAME=frame.html -DPAGE=mode13.html -DNAME=mode13 -DOUT=file -P page_frame.cmake
# A page of its own parts (PAGE: its title and style, then its body from
# <body> on, after a first comment) within the frame both pages share
# (FRAME: the head's first lines, the manifest and the service worker, the
# program NAME.js with its line when it does not arrive).
file(READ ${PAGE} page)
string(REGEX REPLACE "^<!--[^>]*-->\n" "" page "${page}")
string(FIND "${page}" "<body" at)
if(at LESS 0)
  message(FATAL_ERROR "${PAGE}: no <body>")
endif()
string(SUBSTRING "${page}" 0 ${at} HEAD)
string(SUBSTRING "${page}" ${at} -1 BODY)
string(STRIP "${HEAD}" HEAD)
string(STRIP "${BODY}" BODY)
configure_file(${FRAME} ${OUT}.part @ONLY)
file(RENAME ${OUT}.part ${OUT})
