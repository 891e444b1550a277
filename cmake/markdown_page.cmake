# Turns one page of the guide into HTML: cmake -DCMARK=... -DINPUT=x.md -DOUTPUT=x.html -P this
execute_process(COMMAND ${CMARK} --unsafe ${INPUT} OUTPUT_VARIABLE body RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "cmark failed on ${INPUT}")
endif()
# Links between pages name the .md sources; the installed guide holds the .html pages.
string(REGEX REPLACE "href=\"([^\":/#]+)\\.md([\"#])" "href=\"\\1.html\\2" body "${body}")
string(REGEX MATCH "<h1>[^<]*</h1>" heading "${body}")
string(REGEX REPLACE "</?h1>" "" title "${heading}")
if(title STREQUAL "")
  get_filename_component(title ${INPUT} NAME_WE)
endif()
file(WRITE ${OUTPUT} "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">\n<title>${title}</title>\n"
     "<style>body{max-width:60em;margin:auto;padding:1em;font-family:sans-serif}"
     "img{max-width:100%}table{border-collapse:collapse}td,th{border:1px solid #aaa;"
     "padding:2px 6px}</style>\n</head><body>\n${body}</body></html>\n")
