# The browser build (preset `web`, Emscripten). Emscripten's sysroot has no Debian libraries:
# Bullet and fmt are compiled from Debian's source packages, once per build folder, and the
# header-only ones are taken from the system's include folder (through a folder of links,
# never the whole of /usr/include). The targets carry the names the native build finds, so
# the libraries above link the same way in both builds.
include(ExternalProject)

add_compile_options(-fexceptions -Wno-deprecated-experimental-coroutine)
add_link_options(-fexceptions)
# <coroutine> of our own over Emscripten's <experimental/coroutine>.
include_directories(BEFORE SYSTEM ${PROJECT_SOURCE_DIR}/platform/frontend/web/include)

set(web_headers ${CMAKE_BINARY_DIR}/system-headers)
file(MAKE_DIRECTORY ${web_headers})
foreach(header nlohmann boost stb/stb_image.h)
  get_filename_component(name ${header} NAME)
  if(NOT EXISTS ${web_headers}/${name})
    if(NOT EXISTS /usr/include/${header})
      message(FATAL_ERROR "/usr/include/${header} is missing: run ./scripts/install-deps")
    endif()
    file(CREATE_LINK /usr/include/${header} ${web_headers}/${name} SYMBOLIC)
  endif()
endforeach()
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json INTERFACE ${web_headers})
add_library(PkgConfig::STB INTERFACE IMPORTED)
target_include_directories(PkgConfig::STB INTERFACE ${web_headers})
# One thread: the browser's main thread runs the game and every callback.
add_library(Threads::Threads INTERFACE IMPORTED)

# Builds `LIBRARIES` of the Debian source package `PACKAGE` (in the version of the installed
# `INSTALLED`) with Emscripten, and makes the interface target `TARGET` with its headers
# under `INCLUDE` and its archives under `ARCHIVES`, paths in its source and build folders.
function(add_debian_library name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "PACKAGE;INSTALLED;TARGET;INCLUDE"
    "OPTIONS;LIBRARIES;ARCHIVES")
  set(source ${CMAKE_BINARY_DIR}/${name}-source)
  set(build ${CMAKE_BINARY_DIR}/${name}-build)
  if(NOT EXISTS ${source}/CMakeLists.txt)
    message(STATUS "Fetching the Debian source package ${arg_PACKAGE}")
    execute_process(COMMAND ${PROJECT_SOURCE_DIR}/scripts/fetch-debian-source ${arg_PACKAGE}
      ${arg_INSTALLED} ${source} RESULT_VARIABLE fetched)
    if(NOT fetched EQUAL 0)
      message(FATAL_ERROR "The source package ${arg_PACKAGE} could not be fetched (see above)")
    endif()
  endif()
  list(TRANSFORM arg_ARCHIVES PREPEND ${build}/)
  ExternalProject_Add(${name}_web
    SOURCE_DIR ${source}
    BINARY_DIR ${build}
    CMAKE_ARGS -G Ninja -DCMAKE_TOOLCHAIN_FILE=${CMAKE_TOOLCHAIN_FILE} -DCMAKE_BUILD_TYPE=Release
      -DBUILD_SHARED_LIBS=OFF ${arg_OPTIONS}
    BUILD_COMMAND ${CMAKE_COMMAND} --build . --target ${arg_LIBRARIES}
    INSTALL_COMMAND ""
    BUILD_BYPRODUCTS ${arg_ARCHIVES})
  add_library(${name}_web_library INTERFACE)
  target_include_directories(${name}_web_library SYSTEM INTERFACE ${source}/${arg_INCLUDE})
  target_link_libraries(${name}_web_library INTERFACE ${arg_ARCHIVES})
  add_dependencies(${name}_web_library ${name}_web)
  add_library(${arg_TARGET} ALIAS ${name}_web_library)
endfunction()

# A unity build (files compiled in batches) takes a third of the time of one file at a time.
add_debian_library(bullet PACKAGE bullet INSTALLED libbullet-dev TARGET PkgConfig::BULLET
  INCLUDE src
  OPTIONS -DCMAKE_UNITY_BUILD=ON -DUSE_DOUBLE_PRECISION=OFF -DBUILD_DEMOS=OFF -DBUILD_EXTRAS=OFF
    -DBUILD_UNIT_TESTS=OFF -DBUILD_CPU_DEMOS=OFF -DBUILD_OPENGL3_DEMOS=OFF -DBUILD_BULLET2_DEMOS=OFF
    -DBUILD_PYBULLET=OFF -DINSTALL_LIBS=OFF
  LIBRARIES BulletDynamics BulletCollision LinearMath
  ARCHIVES src/BulletDynamics/libBulletDynamics.a src/BulletCollision/libBulletCollision.a
    src/LinearMath/libLinearMath.a)
# Compiled once rather than header-only in every file: that halves the build's time.
add_debian_library(fmt PACKAGE fmtlib INSTALLED libfmt-dev TARGET fmt::fmt
  INCLUDE include
  OPTIONS -DFMT_DOC=OFF -DFMT_TEST=OFF -DFMT_INSTALL=OFF
  LIBRARIES fmt
  ARCHIVES libfmt.a)
