# The Debian package, made by `cpack -G DEB` in a build directory: the
# container, its manual page, the bash completion, the copyright file and a
# changelog, for the machine the build is for. A cross build for arm64
# therefore makes zelmor_VERSION_arm64.deb beside the host build's amd64 one.
# Both are kept free of lintian's errors (tools/check-packages).
include(GNUInstallDirs)

set(ZELMOR_PACKAGE_CONTACT "Zelmor developers <zelmor@example.org>"
    CACHE STRING "The Debian package's maintainer, as NAME <ADDRESS>")

# Debian's name for the build's machine. A native build leaves it to dpkg;
# a cross build must say, or it would be labelled with the host's.
function(zelmor_debian_architecture out)
  set(names aarch64=arm64 arm64=arm64 x86_64=amd64 AMD64=amd64 i686=i386 armv7l=armhf
            ppc64le=ppc64el riscv64=riscv64 s390x=s390x)
  foreach(pair IN LISTS names)
    string(REPLACE "=" ";" pair "${pair}")
    list(GET pair 0 processor)
    list(GET pair 1 debian)
    if(CMAKE_SYSTEM_PROCESSOR STREQUAL processor)
      set(${out} ${debian} PARENT_SCOPE)
      return()
    endif()
  endforeach()
  message(FATAL_ERROR "No Debian architecture known for ${CMAKE_SYSTEM_PROCESSOR}")
endfunction()

# The manual page and the changelog are installed compressed, as man(1) and
# Debian expect; -n keeps the build's time out of the compressed files.
# The changelog, which a native Debian package carries, is dated by
# SOURCE_DATE_EPOCH where it is set (a reproducible build), else by the
# time of configuring.
string(TIMESTAMP ZELMOR_PACKAGE_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
set(CPACK_PACKAGE_CONTACT "${ZELMOR_PACKAGE_CONTACT}")
configure_file(${CMAKE_SOURCE_DIR}/packaging/changelog.in ${CMAKE_BINARY_DIR}/changelog @ONLY)
find_program(GZIP_PROGRAM gzip REQUIRED)
foreach(file zelmor.1 changelog)
  add_custom_command(
    OUTPUT ${CMAKE_BINARY_DIR}/${file}.gz
    COMMAND ${GZIP_PROGRAM} -9nkf ${CMAKE_BINARY_DIR}/${file}
    DEPENDS ${CMAKE_BINARY_DIR}/${file}
    COMMENT "Compressing ${file}")
endforeach()
add_custom_target(zelmor_compressed_docs ALL DEPENDS ${CMAKE_BINARY_DIR}/zelmor.1.gz
                                                     ${CMAKE_BINARY_DIR}/changelog.gz)
add_dependencies(zelmor_compressed_docs zelmor_docs)

install(FILES ${CMAKE_SOURCE_DIR}/packaging/copyright ${CMAKE_BINARY_DIR}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${CMAKE_SOURCE_DIR}/packaging/lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME zelmor)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zelmor)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "self-contained text library for Linux terminals")
set(CPACK_PACKAGE_DESCRIPTION
    "Zelmor is a text library you can hand to someone as a single file: a program
that carries up to 100 text files inside itself. Started, it shows a catalogue
of the texts it holds and opens them in a paged reader; the texts, their
descriptions, colours and marked pages are kept inside the file itself.
.
This package installs an empty library as /usr/bin/zelmor, its manual page
and its bash completion.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION text)
if(CMAKE_CROSSCOMPILING)
  zelmor_debian_architecture(CPACK_DEBIAN_PACKAGE_ARCHITECTURE)
endif()
# Off: stripping destroys the container (see the install rules).
set(CPACK_STRIP_FILES OFF)
# The container links everything statically: it depends on no package.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
include(CPack)
