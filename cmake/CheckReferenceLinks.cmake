# Checks the links of the API reference, so that a page never leads
# nowhere, in the repository or in the reference made from it:
#
#  - every relative link of a markdown page names a file of the source
#    tree, and one to a markdown file names a page of the reference
#    (doxygen silently drops a link to a markdown file it was not given);
#  - every relative href and src of the HTML names a file below the
#    reference's directory, and an anchor in it (#name) exists there;
#  - no markdown link is left unmade in the HTML ("[text](target)" as
#    plain text, which doxygen leaves for targets it cannot parse).
#
#   cmake -DHTML_DIR=dir -DSOURCE_DIR=dir "-DPAGES=a.md;b.md"
#         -P CheckReferenceLinks.cmake
# PAGES are the markdown pages given to doxygen, as absolute paths.
cmake_minimum_required(VERSION 3.25)

# The text of a file with list separators made harmless.
function(read_text file out)
  file(READ "${file}" text)
  string(REPLACE ";" "<semicolon>" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

set(problems "")

foreach(page IN LISTS PAGES)
  read_text("${page}" text)
  # Code blocks hold no links: drop everything between ``` fences. The
  # brackets are kept out of the way of the list of lines.
  string(REPLACE "[" "<left>" text "${text}")
  string(REPLACE "]" "<right>" text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  set(prose "")
  set(in_code FALSE)
  foreach(line IN LISTS lines)
    if(line MATCHES "^[ ]*```")
      if(in_code)
        set(in_code FALSE)
      else()
        set(in_code TRUE)
      endif()
    elseif(NOT in_code)
      # Inline code holds no links either.
      string(REGEX REPLACE "`[^`]*`" "" line "${line}")
      string(APPEND prose "${line}\n")
    endif()
  endforeach()
  string(REPLACE "<left>" "[" prose "${prose}")
  string(REPLACE "<right>" "]" prose "${prose}")
  cmake_path(GET page PARENT_PATH page_dir)
  file(RELATIVE_PATH page_name "${SOURCE_DIR}" "${page}")
  # A lone bracket would join the items of a list: links are marked first.
  string(REPLACE "](" "<link>(" prose "${prose}")
  string(REGEX MATCHALL "<link>\\([^) ]+\\)" links "${prose}")
  foreach(link IN LISTS links)
    string(REGEX REPLACE "^<link>\\((.*)\\)$" "\\1" target "${link}")
    if(target MATCHES "^[a-z]+:" OR target MATCHES "^#")
      continue()
    endif()
    string(REGEX REPLACE "#.*$" "" path "${target}")
    cmake_path(ABSOLUTE_PATH path BASE_DIRECTORY "${page_dir}" NORMALIZE OUTPUT_VARIABLE file)
    if(NOT EXISTS "${file}")
      string(APPEND problems "${page_name}: link to ${target}, which does not exist\n")
    elseif(file MATCHES "\\.md$" AND NOT file IN_LIST PAGES)
      string(APPEND problems
        "${page_name}: link to ${target}, a markdown file that is not a page of the reference\n")
    endif()
  endforeach()
endforeach()

file(GLOB_RECURSE html_files "${HTML_DIR}/*.html")
foreach(html IN LISTS html_files)
  read_text("${html}" text)
  file(RELATIVE_PATH html_name "${HTML_DIR}" "${html}")
  cmake_path(GET html PARENT_PATH html_dir)
  string(REGEX MATCHALL "(href|src)=\"[^\"]*\"" references "${text}")
  foreach(reference IN LISTS references)
    string(REGEX REPLACE "^[a-z]+=\"(.*)\"$" "\\1" target "${reference}")
    if(target MATCHES "^[a-z]+:" OR target STREQUAL "")
      continue()
    endif()
    set(anchor "")
    if(target MATCHES "#(.*)$")
      set(anchor "${CMAKE_MATCH_1}")
    endif()
    string(REGEX REPLACE "#.*$" "" path "${target}")
    if(path STREQUAL "")
      set(file "${html}")
    else()
      cmake_path(ABSOLUTE_PATH path BASE_DIRECTORY "${html_dir}" NORMALIZE OUTPUT_VARIABLE file)
    endif()
    string(FIND "${file}" "${HTML_DIR}/" inside)
    if(NOT inside EQUAL 0)
      string(APPEND problems "${html_name}: link to ${target}, outside the reference\n")
    elseif(NOT EXISTS "${file}")
      string(APPEND problems "${html_name}: link to ${target}, which is not in the reference\n")
    elseif(NOT anchor STREQUAL "" AND file MATCHES "\\.html$")
      read_text("${file}" target_text)
      string(FIND "${target_text}" "id=\"${anchor}\"" at_id)
      string(FIND "${target_text}" "name=\"${anchor}\"" at_name)
      if(at_id EQUAL -1 AND at_name EQUAL -1)
        string(APPEND problems "${html_name}: link to ${target}, an anchor that does not exist\n")
      endif()
    endif()
  endforeach()
  string(REGEX MATCHALL "\\[[^]<>\n]+\\]\\([^)<> \n]+\\)" unmade "${text}")
  foreach(link IN LISTS unmade)
    string(APPEND problems "${html_name}: a link doxygen did not make: ${link}\n")
  endforeach()
endforeach()

if(NOT problems STREQUAL "")
  string(REPLACE "<semicolon>" ";" problems "${problems}")
  message(FATAL_ERROR "broken links in the reference:\n${problems}")
endif()
