# Writes the libbpf skeleton of a compiled BPF object: cmake -DBPFTOOL=<bpftool> -DOBJECT=<.bpf.o> -DNAME=<name>
# -DOUTPUT=<.skel.h> -P bpf_skeleton.cmake. The header is written beside its final name and renamed into place, so a
# failed run leaves no half-written header behind.
execute_process(COMMAND ${BPFTOOL} gen skeleton ${OBJECT} name ${NAME}
  OUTPUT_FILE ${OUTPUT}.tmp RESULT_VARIABLE result ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  file(REMOVE ${OUTPUT}.tmp)
  message(FATAL_ERROR "bpftool gen skeleton ${OBJECT} failed (${result}): ${errors}")
endif()
file(RENAME ${OUTPUT}.tmp ${OUTPUT})
