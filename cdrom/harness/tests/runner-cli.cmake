# vdmcdrom-run's exit status: the program's return code (DRIVES.COM returns the drive
# count), and 255 with a message on standard error when the command line is wrong.
#   cmake -DRUN=vdmcdrom-run -DISO=disc.iso -DCOM=DRIVES.COM -P runner-cli.cmake
function(expect code stderr_match)
  execute_process(COMMAND ${RUN} ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL code)
    message(FATAL_ERROR "vdmcdrom-run ${ARGN}: status ${rc}, expected ${code}\n${out}${err}")
  endif()
  if(NOT err MATCHES "${stderr_match}")
    message(FATAL_ERROR "vdmcdrom-run ${ARGN}: standard error \"${err}\" lacks \"${stderr_match}\"")
  endif()
endfunction()

expect(2 "^$" --drive E=${ISO} --drive F=${ISO} ${COM})
expect(0 "^$" ${COM})
expect(255 "no image file" --drive E=${ISO}.missing ${COM})
expect(255 "bad drive" --drive 5=${ISO} ${COM})
expect(255 "given twice" --drive E=${ISO} --drive e=${ISO} ${COM})
expect(255 "unknown option" --verbose ${COM})
expect(255 "no program given" --drive E=${ISO})
expect(255 "cannot read" ${COM}.missing)
