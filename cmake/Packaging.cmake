# What Debian and the desktop expect of an installed program beyond the
# programs themselves, and the Debian package of it all: `cpack -G DEB` in a
# Release build (scripts/package) makes velmora_VERSION_ARCH.deb.

# The project's address, its name for software centres (a reverse domain
# name) and its maintainer, under the reserved .example domain until the
# project has an address of its own.
set(VELMORA_HOMEPAGE "https://velmora.example" CACHE STRING "The project's web address")
set(VELMORA_APP_ID "example.velmora.velmora" CACHE STRING "The AppStream component id, a reverse domain name")
set(VELMORA_MAINTAINER "The Velmora developers <developers@velmora.example>" CACHE STRING
  "Who answers for the package, with an e-mail address")

configure_file(docs/velmora.metainfo.xml.in ${VELMORA_APP_ID}.metainfo.xml @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${VELMORA_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES docs/kinestrip.bash-completion DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
  RENAME kinestrip)
configure_file(docs/velmora.1.in velmora.1 @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/velmora.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# Debian's machine-readable copyright file, its licence text the LICENSE's
# own: from the permission notice on, each line indented and blank lines a dot.
file(READ ${PROJECT_SOURCE_DIR}/LICENSE licence_text)
string(REGEX REPLACE "^.*\n\n(Permission )" "\\1" licence_text "${licence_text}")
string(STRIP "${licence_text}" licence_text)
string(REPLACE "\n\n" "\n.\n" licence_text "${licence_text}")
string(REPLACE "\n" "\n " licence_text " ${licence_text}")
configure_file(docs/copyright.in copyright @ONLY)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/copyright docs/changelog DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/velmora)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velmora)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Velmora developers")
set(CPACK_PACKAGE_CONTACT "${VELMORA_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "turn bitmaps into kinestrip animations and assemble game models")
set(CPACK_PACKAGE_DESCRIPTION
  "Velmora prepares the assets of a 2D game character, a model: a folder of the
walking and jumping animations as kinestrip files (runs of raw 24-bit frames)
and the sounds of a step and of a jump. Its kinestrip editor turns bitmaps and
PNG files into strips; the model dialog checks, previews and copies the four
files into the model folder.

The kinestrip command makes, lists, extracts, repairs and thumbnails strips
for scripts and asset pipelines, and writes sprite sheets for game engines.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The staged files are stripped and compressed as Debian's policy asks.
find_program(VELMORA_GZIP gzip REQUIRED)
set(CPACK_VELMORA_GZIP ${VELMORA_GZIP})
set(CPACK_VELMORA_STRIP ${CMAKE_STRIP})
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/DebianStaging.cmake)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${VELMORA_HOMEPAGE}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The sound libraries, the animation encoders and the PNG libraries are
# opened at run time (platform/audio/Libraries.cpp, image/EncoderLibraries.cpp,
# image/PngLibraries.cpp), so no linked library names them for dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libsdl2-2.0-0, libsndfile1, libsoxr0, libcgif0, libwebp7, libspng0, zlib1g, libdeflate0")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
