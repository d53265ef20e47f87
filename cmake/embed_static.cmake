# Writes the web face's static files (the pages' script and style) into
# OUT as C++ string views, so that the program carries them and the server
# serves them from memory. Run as: cmake -DDIR=web/static -DOUT=FILE -P this.
set(delimiter "vornstatic")
set(text "// Made from ${DIR} by cmake/embed_static.cmake; not to be edited.\n")
foreach(pair "FormScript=form.js" "ChairScript=chair.js" "Style=form.css")
  string(REPLACE "=" ";" parts "${pair}")
  list(GET parts 0 name)
  list(GET parts 1 file)
  file(READ "${DIR}/${file}" body)
  string(FIND "${body}" ")${delimiter}\"" clash)
  if(NOT clash EQUAL -1)
    message(FATAL_ERROR "${file} holds the raw string's end")
  endif()
  string(APPEND text "constexpr std::string_view ${name}Body = R\"${delimiter}(${body})${delimiter}\";\n")
endforeach()
file(WRITE "${OUT}.new" "${text}")
file(COPY_FILE "${OUT}.new" "${OUT}" ONLY_IF_DIFFERENT)
