# Writes the package's copyright file: HEADER (already configured) followed by the notices of the shipped location
# data, each line indented by one space and empty lines written as " ." (the machine-readable copyright format).
#   cmake -DHEADER=<file> -DNOTICES=<file;...> -DOUTPUT=<file> -P make_copyright.cmake
file(READ ${HEADER} text)
foreach(notice IN LISTS NOTICES)
  get_filename_component(package ${notice} DIRECTORY)
  get_filename_component(package ${package} NAME)
  get_filename_component(name ${notice} NAME)
  string(APPEND text " .\n ${package}/${name}:\n .\n")
  file(READ ${notice} body)
  string(REGEX REPLACE "[ \t\r]+\n" "\n" body "${body}")
  string(STRIP "${body}" body)
  string(REPLACE "\n" "\n " body " ${body}")
  # An empty line is " ." (twice: a run of empty lines overlaps).
  string(REPLACE "\n \n" "\n .\n" body "${body}")
  string(REPLACE "\n \n" "\n .\n" body "${body}")
  string(APPEND text "${body}\n")
endforeach()
file(WRITE ${OUTPUT}.tmp "${text}")
file(RENAME ${OUTPUT}.tmp ${OUTPUT})
