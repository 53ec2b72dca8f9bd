# Writes the site's service worker (cmake -P): the site's files it keeps (all but most icons) with
# the SHA-256 of each, and a cache name from their contents, so that a new build is kept whole
# once and an unchanged one never.
#   cmake -DSITE_DIR=... -DTEMPLATE=service-worker.js.in -DOUTPUT=.../service-worker.js -P this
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
set(listing "")
set(contents "")
foreach(file IN LISTS files)
  file(SHA256 ${SITE_DIR}/${file} hash)
  string(APPEND contents "${file} ${hash}\n")
  if(listing STREQUAL "")
    set(listing "\n  ['./${file}', '${hash}']")
  else()
    string(APPEND listing ",\n  ['./${file}', '${hash}']")
  endif()
endforeach()
string(SHA256 version "${contents}")
string(SUBSTRING ${version} 0 16 SITE_VERSION)
set(SITE_FILES "[${listing},\n]")
configure_file(${TEMPLATE} ${OUTPUT} @ONLY)
