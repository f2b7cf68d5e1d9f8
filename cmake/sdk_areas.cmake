# The library is one static library per area (sdk/<area>/*.cpp, one function per file),
# so a new function needs no list edit. Areas may depend on each other in cycles;
# CMake repeats static libraries on the link line as needed.

set(SDK_AREAS base unicode conf kernel mtd raid net db cron backup autoblock mail)

# Which other areas each area calls into.
set(SDK_DEPS_base unicode conf)
set(SDK_DEPS_unicode base)
set(SDK_DEPS_conf base unicode)
set(SDK_DEPS_kernel base)
set(SDK_DEPS_mtd base kernel)
set(SDK_DEPS_raid base conf kernel)
set(SDK_DEPS_net base conf kernel)
set(SDK_DEPS_db base conf unicode)
set(SDK_DEPS_cron base conf)
set(SDK_DEPS_backup base conf)
set(SDK_DEPS_autoblock base conf net)
set(SDK_DEPS_mail base conf)

set(SDK_EXTERNAL_base)
set(SDK_EXTERNAL_unicode PkgConfig::ICU)
# db (later): libdb (1.85 interface), crypt, nettle

add_library(sdk INTERFACE)
foreach(area IN LISTS SDK_AREAS)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/sdk/${area}/*.cpp)
  if(NOT sources)
    add_library(sdk_${area} INTERFACE)
    target_include_directories(sdk_${area} INTERFACE ${CMAKE_SOURCE_DIR}/sdk/include)
  else()
    add_library(sdk_${area} STATIC ${sources})
    target_include_directories(sdk_${area} PUBLIC ${CMAKE_SOURCE_DIR}/sdk/include
                                          PRIVATE ${CMAKE_SOURCE_DIR}/sdk/${area})
    set_target_properties(sdk_${area} PROPERTIES LINK_INTERFACE_MULTIPLICITY 3)
  endif()
  target_link_libraries(sdk INTERFACE sdk_${area})
endforeach()
foreach(area IN LISTS SDK_AREAS)
  get_target_property(kind sdk_${area} TYPE)
  if(kind STREQUAL "INTERFACE_LIBRARY")
    set(scope INTERFACE)
  else()
    set(scope PUBLIC)
  endif()
  foreach(dep IN LISTS SDK_DEPS_${area})
    target_link_libraries(sdk_${area} ${scope} sdk_${dep})
  endforeach()
  if(SDK_EXTERNAL_${area})
    target_link_libraries(sdk_${area} ${scope} ${SDK_EXTERNAL_${area}})
  endif()
endforeach()
