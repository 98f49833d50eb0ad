# Assembles copies of vdmcdrom.asm with one thing moved each and expects nasm to refuse
# every one; the unchanged source must assemble.
#   cmake -DNASM=nasm -DSOURCE=vdmcdrom.asm -DWORK=dir -P layout-guard.cmake
file(READ ${SOURCE} original)
file(MAKE_DIRECTORY ${WORK})

function(assemble text expect_ok what)
  file(WRITE ${WORK}/case.asm "${text}")
  execute_process(COMMAND ${NASM} -f bin -o ${WORK}/case.bin ${WORK}/case.asm
                  RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
  if(expect_ok AND NOT rc EQUAL 0)
    message(FATAL_ERROR "${what}: nasm failed: ${err}")
  elseif(NOT expect_ok AND rc EQUAL 0)
    message(FATAL_ERROR "${what}: assembled although an offset moved")
  endif()
endfunction()

assemble("${original}" TRUE "unchanged source")

# Each case: the text to find and, after "@@", what to put in its place.
set(cases
  "dw 0001h @@dw 0001h, 0 "                                 # header grows
  "db 'VDMCDROM' @@db 'VDMCDROM', 0 "                       # device header grows
  "dw 0, 0    @@dw 0, 0, 0 "                                # stored vector grows
  "db 'VDMCDROM.DLL', 0@@db 'VDMCDROM.DLLX', 0"             # a name grows
  "db 'VDDDispatch', 0@@db 'VDDDispatc', 0"                 # a name shrinks
  "        cmp ax, INSTALL_CHECK@@        times 30 nop\n        cmp ax, INSTALL_CHECK"   # handler too long
  "        ret\n@@        ret\n        times 10 nop\n"      # RegisterDriver too long
  "installed.', 13, 10@@installed!!', 13, 10"               # second message grows
  "Windows NT.', 13, 10@@Windows NT', 13, 10"              # first message shrinks
  "dw 0C840h @@db 40h "                                    # device header shrinks
  "        mov ax, (DOS_TSR << 8) | 0\n@@        mov ax, (DOS_TSR << 8) | 0\n        times 40 nop\n"   # image grows
)
foreach(c IN LISTS cases)
  string(FIND "${c}" "@@" sep)
  string(SUBSTRING "${c}" 0 ${sep} from)
  math(EXPR sep "${sep} + 2")
  string(SUBSTRING "${c}" ${sep} -1 to)
  string(FIND "${original}" "${from}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "case '${from}' not found in the source")
  endif()
  string(REPLACE "${from}" "${to}" changed "${original}")
  assemble("${changed}" FALSE "'${from}' -> '${to}'")
endforeach()
