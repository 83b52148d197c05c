# Fills the desktop entry's template; MimeType comes from the program that prints codec's table.
execute_process(COMMAND ${MIME_TOOL} OUTPUT_VARIABLE VT_MIME_TYPES RESULT_VARIABLE result
  OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT result EQUAL 0 OR VT_MIME_TYPES STREQUAL "")
  message(FATAL_ERROR "${MIME_TOOL} printed no MIME types (${result})")
endif()
configure_file(${IN} ${OUT} @ONLY)
