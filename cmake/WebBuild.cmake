# The browser build (preset `web`, Emscripten). Emscripten's sysroot has no Debian libraries, so
# the header-only ones are taken from the system's include folder (through a folder of links,
# never the whole of /usr/include) and Bullet is compiled from Debian's source package, once
# per build folder. The targets carry the names the native build finds, so the libraries
# above link the same way in both builds.
include(ExternalProject)

add_compile_options(-fexceptions -Wno-deprecated-experimental-coroutine)
add_link_options(-fexceptions)
# <coroutine> of our own over Emscripten's <experimental/coroutine>.
include_directories(BEFORE SYSTEM ${PROJECT_SOURCE_DIR}/platform/frontend/web/include)

set(web_headers ${CMAKE_BINARY_DIR}/system-headers)
file(MAKE_DIRECTORY ${web_headers})
foreach(header fmt nlohmann stb/stb_image.h stb/stb_image_write.h)
  get_filename_component(name ${header} NAME)
  if(NOT EXISTS ${web_headers}/${name})
    if(NOT EXISTS /usr/include/${header})
      message(FATAL_ERROR "/usr/include/${header} is missing: run ./scripts/install-deps")
    endif()
    file(CREATE_LINK /usr/include/${header} ${web_headers}/${name} SYMBOLIC)
  endif()
endforeach()

add_library(fmt::fmt INTERFACE IMPORTED)
target_include_directories(fmt::fmt INTERFACE ${web_headers})
target_compile_definitions(fmt::fmt INTERFACE FMT_HEADER_ONLY)
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json INTERFACE ${web_headers})
add_library(PkgConfig::STB INTERFACE IMPORTED)
target_include_directories(PkgConfig::STB INTERFACE ${web_headers})
# One thread: the browser's main thread runs the game and every callback.
add_library(Threads::Threads INTERFACE IMPORTED)

set(bullet_source ${CMAKE_BINARY_DIR}/bullet-source)
if(NOT EXISTS ${bullet_source}/CMakeLists.txt)
  message(STATUS "Fetching Bullet's Debian source package")
  execute_process(COMMAND ${PROJECT_SOURCE_DIR}/scripts/fetch-bullet-source ${bullet_source}
    RESULT_VARIABLE fetched)
  if(NOT fetched EQUAL 0)
    message(FATAL_ERROR "Bullet's source package could not be fetched (see above)")
  endif()
endif()
set(bullet_build ${CMAKE_BINARY_DIR}/bullet-build)
set(bullet_libraries BulletDynamics BulletCollision LinearMath)
set(bullet_archives)
foreach(library ${bullet_libraries})
  list(APPEND bullet_archives ${bullet_build}/src/${library}/lib${library}.a)
endforeach()
ExternalProject_Add(bullet_web
  SOURCE_DIR ${bullet_source}
  BINARY_DIR ${bullet_build}
  CMAKE_ARGS -G Ninja -DCMAKE_TOOLCHAIN_FILE=${CMAKE_TOOLCHAIN_FILE} -DCMAKE_BUILD_TYPE=Release
    -DBUILD_SHARED_LIBS=OFF -DUSE_DOUBLE_PRECISION=OFF -DBUILD_DEMOS=OFF -DBUILD_EXTRAS=OFF
    -DBUILD_UNIT_TESTS=OFF -DBUILD_CPU_DEMOS=OFF -DBUILD_OPENGL3_DEMOS=OFF
    -DBUILD_BULLET2_DEMOS=OFF -DBUILD_PYBULLET=OFF -DINSTALL_LIBS=OFF
  BUILD_COMMAND ${CMAKE_COMMAND} --build . --target ${bullet_libraries}
  INSTALL_COMMAND ""
  BUILD_BYPRODUCTS ${bullet_archives})
add_library(bullet_web_libraries INTERFACE)
target_include_directories(bullet_web_libraries SYSTEM INTERFACE ${bullet_source}/src)
target_link_libraries(bullet_web_libraries INTERFACE ${bullet_archives})
add_dependencies(bullet_web_libraries bullet_web)
add_library(PkgConfig::BULLET ALIAS bullet_web_libraries)
