# Writes the site's service worker (cmake -P): the site's files it keeps (all but the icons) with
# the SHA-256 of each, and a cache name from their contents, so that a new build is kept whole
# once and an unchanged one never.
#   cmake -DSITE_DIR=... -DTEMPLATE=service-worker.js.in -DOUTPUT=.../service-worker.js -P this
set(worker_name service-worker.js)
file(GLOB_RECURSE files RELATIVE ${SITE_DIR} ${SITE_DIR}/*)
list(REMOVE_ITEM files ${worker_name})
list(FILTER files EXCLUDE REGEX "^icons/")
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
