# Writes the site's service worker (cmake -P): the site's files it keeps (all but most icons) with
# the SHA-256 of each, and a cache name from their contents, so that a new build is kept whole
# once and an unchanged one never.
#   cmake -DSITE_DIR=... -DTEMPLATE=service-worker.js.in -DOUTPUT=.../service-worker.js -P this
cmake_minimum_required(VERSION 3.25)
set(worker_name service-worker.js)
file(GLOB_RECURSE files RELATIVE ${SITE_DIR} ${SITE_DIR}/*)
list(REMOVE_ITEM files ${worker_name})
# Of the icons and the pictures for installing the game, only what every visit fetches: the tab's
# icon (index.html's), and the 192-pixel one Chromium reads at each visit to see that the game can
# be installed. The other icons a browser that installs the game keeps itself, and only its
# install dialog shows the screenshots.
list(FILTER files EXCLUDE REGEX "^(icons|screenshots)/")
list(APPEND files icons/48.png icons/192.png)
list(SORT files)
# A file the build also stores compressed (NAME and NAME.gzip) is kept in one form only, the one
# the page asks for: each form is marked ('plain' or 'gzip'), the compressed one with the digest
# of the other too, as a host that sends it with a Content-Encoding of its own has the browser
# inflate it.
set(listing "")
set(contents "")
foreach(file IN LISTS files)
  file(SHA256 ${SITE_DIR}/${file} hash)
  string(APPEND contents "${file} ${hash}\n")
  set(entry "'./${file}', '${hash}'")
  string(REGEX REPLACE "\\.gzip$" "" plain ${file})
  if(NOT plain STREQUAL file AND plain IN_LIST files)
    file(SHA256 ${SITE_DIR}/${plain} plain_hash)
    string(APPEND entry ", 'gzip', '${plain_hash}'")
  elseif(${file}.gzip IN_LIST files)
    string(APPEND entry ", 'plain'")
  endif()
  if(listing STREQUAL "")
    set(listing "\n  [${entry}]")
  else()
    string(APPEND listing ",\n  [${entry}]")
  endif()
endforeach()
string(SHA256 version "${contents}")
string(SUBSTRING ${version} 0 16 SITE_VERSION)
set(SITE_FILES "[${listing},\n]")
configure_file(${TEMPLATE} ${OUTPUT} @ONLY)
