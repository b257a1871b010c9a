# Tremor and libogg from Debian's upstream tarballs (scripts/fetch-psp-sources.sh), built for
# the module with its flags. libogg's configure-made type header is written here.
set(PARLANDO_PSP_SOURCES /opt/parlando-psp/src CACHE PATH "Unpacked sources of Tremor and libogg")
set(tremor_dir ${PARLANDO_PSP_SOURCES}/libvorbisidec-1.2.1+git20180316)
set(ogg_dir ${PARLANDO_PSP_SOURCES}/libogg-1.3.5)
if(NOT EXISTS ${tremor_dir}/vorbisfile.c OR NOT EXISTS ${ogg_dir}/src/framing.c)
  message(FATAL_ERROR "No Tremor and libogg sources in ${PARLANDO_PSP_SOURCES}: run scripts/fetch-psp-sources.sh")
endif()

set(ogg_generated ${CMAKE_CURRENT_BINARY_DIR}/tremor-include)
set(INCLUDE_INTTYPES_H 0)
set(INCLUDE_STDINT_H 1)
set(INCLUDE_SYS_TYPES_H 0)
set(SIZE16 int16_t)
set(USIZE16 uint16_t)
set(SIZE32 int32_t)
set(USIZE32 uint32_t)
set(SIZE64 int64_t)
set(USIZE64 uint64_t)
configure_file(${ogg_dir}/include/ogg/config_types.h.in ${ogg_generated}/ogg/config_types.h @ONLY)

add_library(parlando_tremor STATIC
  ${ogg_dir}/src/bitwise.c ${ogg_dir}/src/framing.c
  ${tremor_dir}/block.c ${tremor_dir}/codebook.c ${tremor_dir}/floor0.c ${tremor_dir}/floor1.c
  ${tremor_dir}/info.c ${tremor_dir}/mapping0.c ${tremor_dir}/mdct.c ${tremor_dir}/registry.c
  ${tremor_dir}/res012.c ${tremor_dir}/sharedbook.c ${tremor_dir}/synthesis.c ${tremor_dir}/vorbisfile.c
  ${tremor_dir}/window.c)
# The public headers where the plug-in includes them from, as Debian installs them.
foreach(header ivorbisfile.h ivorbiscodec.h config_types.h)
  configure_file(${tremor_dir}/${header} ${ogg_generated}/tremor/${header} COPYONLY)
endforeach()
target_include_directories(parlando_tremor SYSTEM PUBLIC ${ogg_generated} ${ogg_dir}/include)
target_include_directories(parlando_tremor PRIVATE ${tremor_dir})
# Hosted C: abs() and labs() are the compiler's own.
target_compile_options(parlando_tremor PRIVATE -fhosted -w)
