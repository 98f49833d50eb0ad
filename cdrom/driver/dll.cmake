# VDMCDROM.DLL, the NTVDM virtual device driver: 32-bit Windows only, since NTVDM exists
# only there. It imports NTVDM.EXE through the ntvdm layer's import library (platform/).
if(NOT WIN32 OR NOT CMAKE_SIZEOF_VOID_P EQUAL 4)
  return()
endif()

set(VDMCDROM_COMPANY_NAME "" CACHE STRING "CompanyName of VDMCDROM.DLL's version block")
set(VDMCDROM_LEGAL_COPYRIGHT "" CACHE STRING "LegalCopyright of VDMCDROM.DLL's version block")

configure_file(${CMAKE_CURRENT_SOURCE_DIR}/vdmcdrom.rc.in ${CMAKE_CURRENT_BINARY_DIR}/vdmcdrom.rc @ONLY)

add_library(vdmcdrom_dll SHARED ${CMAKE_CURRENT_SOURCE_DIR}/dllmain.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/vdmcdrom.def ${CMAKE_CURRENT_BINARY_DIR}/vdmcdrom.rc)
set_target_properties(vdmcdrom_dll PROPERTIES PREFIX "" OUTPUT_NAME VDMCDROM SUFFIX ".DLL")
target_link_libraries(vdmcdrom_dll PRIVATE vdmcdrom_core)
target_link_options(vdmcdrom_dll PRIVATE -Wl,--entry,_VDDInitialize@12 -Wl,--enable-stdcall-fixup)

# The driver cannot run here (no NTVDM in any Wine): check it from its file.
add_test(NAME vdmcdrom_dll_pe
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/check-dll.sh $<TARGET_FILE:vdmcdrom_dll>)
set_tests_properties(vdmcdrom_dll_pe PROPERTIES LABELS "pe")

# The DLL run as a binary, as NTVDM loads and calls it. The test program is the NTVDM.EXE
# the DLL imports from: the simulated DOS box's accessors exported under ntvdm.def's names.
add_executable(vdmcdrom_dll_test ${CMAKE_CURRENT_SOURCE_DIR}/tests/dll/dll_test.cpp
  ${PROJECT_SOURCE_DIR}/platform/ntvdm/host/vdm_host.cpp)
set_target_properties(vdmcdrom_dll_test PROPERTIES OUTPUT_NAME NTVDM SUFFIX ".EXE"
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/ntvdm-standin)
target_link_libraries(vdmcdrom_dll_test PRIVATE vs_base)   # the headers, not the import library
# ntvdm.def names a library; for a program the module statement is NAME (LIBRARY would mark
# the file as a DLL).
file(READ ${VS_NTVDM_DEF} _ntvdm_def)
string(REGEX REPLACE "\nLIBRARY " "\nNAME " _ntvdm_def "${_ntvdm_def}")
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/ntvdm-exe.def "${_ntvdm_def}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${VS_NTVDM_DEF})
target_link_options(vdmcdrom_dll_test PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/ntvdm-exe.def -Wl,--kill-at)
target_compile_definitions(vdmcdrom_dll_test PRIVATE VDMCDROM_DLL="$<TARGET_FILE:vdmcdrom_dll>")
add_dependencies(vdmcdrom_dll_test vdmcdrom_dll)
# Where 32-bit programs run, with the Wine tests: the run maps its sample CD as D:. Where
# they don't, scripts/smoke.d/vdmcdrom.sh runs it under the emulator.
add_test(NAME vdmcdrom_dll_run COMMAND vdmcdrom_dll_test D)
set_tests_properties(vdmcdrom_dll_run PROPERTIES LABELS "wine;cdrom")
