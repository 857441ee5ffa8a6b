# cmake -DDATA=dir -DFILES="a;b" -DNAME=start -DOUT=file.js -P data_script.cmake
# A data script of the page: the named files of DATA, each gzipped (about
# two fifths less to carry; the browser's DecompressionStream opens it) and
# in base64, handed to the page's mode13Data when the script runs. Scripts
# rather than files fetched, because a page opened from disk may load a
# script beside it but not read a file.
set(entries "")
foreach(f ${FILES})
  execute_process(COMMAND gzip -9cn ${DATA}/${f} COMMAND base64 -w0 OUTPUT_VARIABLE b64
                  RESULTS_VARIABLE failed)
  string(REPLACE "0" "" failed "${failed}")
  string(REPLACE ";" "" failed "${failed}")
  if(failed)
    message(FATAL_ERROR "${DATA}/${f}: cannot be read")
  endif()
  list(APPEND entries "[\"${f}\",\"${b64}\"]")
endforeach()
list(JOIN entries ",\n" body)
file(WRITE ${OUT}.part "mode13Data(\"${NAME}\", [\n${body}]);\n")
file(RENAME ${OUT}.part ${OUT})
