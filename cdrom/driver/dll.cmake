# VDMCDROM.DLL, the NTVDM virtual device driver: 32-bit Windows only, since NTVDM exists
# only there. It imports NTVDM.EXE through an import library of our own.
if(NOT WIN32 OR NOT CMAKE_SIZEOF_VOID_P EQUAL 4)
  return()
endif()

set(VDMCDROM_COMPANY_NAME "" CACHE STRING "CompanyName of VDMCDROM.DLL's version block")
set(VDMCDROM_LEGAL_COPYRIGHT "" CACHE STRING "LegalCopyright of VDMCDROM.DLL's version block")

find_program(VS_DLLTOOL NAMES ${VS_MINGW_TRIPLE}-dlltool dlltool REQUIRED)
set(_ntvdm_lib ${CMAKE_CURRENT_BINARY_DIR}/libntvdm.a)
add_custom_command(OUTPUT ${_ntvdm_lib}
  COMMAND ${VS_DLLTOOL} --kill-at -d ${CMAKE_CURRENT_SOURCE_DIR}/ntvdm.def -l ${_ntvdm_lib}
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/ntvdm.def
  COMMENT "Import library for NTVDM.EXE")
add_custom_target(vdmcdrom_ntvdm_implib DEPENDS ${_ntvdm_lib})

configure_file(${CMAKE_CURRENT_SOURCE_DIR}/vdmcdrom.rc.in ${CMAKE_CURRENT_BINARY_DIR}/vdmcdrom.rc @ONLY)

add_library(vdmcdrom_dll SHARED ${CMAKE_CURRENT_SOURCE_DIR}/dllmain.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/vdmcdrom.def ${CMAKE_CURRENT_BINARY_DIR}/vdmcdrom.rc)
add_dependencies(vdmcdrom_dll vdmcdrom_ntvdm_implib)
set_target_properties(vdmcdrom_dll PROPERTIES PREFIX "" OUTPUT_NAME VDMCDROM SUFFIX ".DLL")
target_link_libraries(vdmcdrom_dll PRIVATE vdmcdrom_core ${_ntvdm_lib})
target_link_options(vdmcdrom_dll PRIVATE -Wl,--entry,_VDDInitialize@12 -Wl,--enable-stdcall-fixup)

# The driver cannot run here (no NTVDM in any Wine): check it from its file.
add_test(NAME vdmcdrom_dll_pe
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/check-dll.sh $<TARGET_FILE:vdmcdrom_dll>)
set_tests_properties(vdmcdrom_dll_pe PROPERTIES LABELS "pe")
