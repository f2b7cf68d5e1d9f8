# The library in layers: one static library per area (the *.cpp files of its folder and
# subfolders, one function per file), so a new function needs no list edit. An area links only areas listed before it, so
# the link graph has no cycle; configuring fails when a dependency points upwards, and the
# layering test checks that the sources include no header from above their layer.
#
#   sdk_area(NAME FOLDER [DEPS area...] [EXTERNAL target...])

set(SDK_AREAS)

function(sdk_area name folder)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "DEPS;EXTERNAL;HEADERS")
  foreach(dep IN LISTS arg_DEPS)
    if(NOT dep IN_LIST SDK_AREAS)
      message(FATAL_ERROR "sdk area '${name}' depends on '${dep}', which is not below it")
    endif()
  endforeach()
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/sdk/${folder}/*.cpp)
  # A sim/ folder holds a host-only simulator backend.
  if(NOT STORALIS_SIMULATOR)
    list(FILTER sources EXCLUDE REGEX "/sim/")
  endif()
  if(sources)
    add_library(sdk_${name} STATIC ${sources})
    set(scope PUBLIC)
    target_include_directories(sdk_${name} PRIVATE ${CMAKE_SOURCE_DIR}/sdk/${folder})
  else()
    add_library(sdk_${name} INTERFACE)
    set(scope INTERFACE)
  endif()
  target_include_directories(sdk_${name} ${scope} ${CMAKE_SOURCE_DIR}/sdk/include)
  foreach(dep IN LISTS arg_DEPS)
    target_link_libraries(sdk_${name} ${scope} sdk_${dep})
  endforeach()
  if(arg_EXTERNAL)
    target_link_libraries(sdk_${name} ${scope} ${arg_EXTERNAL})
  endif()
  target_link_libraries(sdk INTERFACE sdk_${name})
  string(REPLACE ";" "," deps "${arg_DEPS}")
  string(REPLACE ";" "," headers "${arg_HEADERS}")
  set_property(GLOBAL APPEND PROPERTY SDK_LAYERING "${name}|${folder}|${deps}|${headers}")
  list(APPEND SDK_AREAS ${name})
  set(SDK_AREAS ${SDK_AREAS} PARENT_SCOPE)
endfunction()

add_library(sdk INTERFACE)

# Bottom to top. Each area lists every area whose headers it includes.
# Each area lists every area whose headers it includes, and the headers (under sdk/include/sdk/) it owns.
sdk_area(core    base/core    HEADERS error.h internal/toolkit.h)
sdk_area(unicode unicode      DEPS core EXTERNAL PkgConfig::ICU HEADERS unicode.h internal/unicode_text.h)
sdk_area(strings base/strings DEPS core unicode HEADERS strlist.h strhash.h strutil.h
                                     internal/format_entry.h)
sdk_area(conf    conf         DEPS core strings unicode HEADERS conf.h lock.h internal/rewrite.h
                                     internal/section_name.h)
sdk_area(pwhash  pwhash       DEPS core unicode conf EXTERNAL PkgConfig::NETTLE crypt HEADERS pwhash.h)
sdk_area(proc    base/proc    DEPS core conf HEADERS proc.h)
sdk_area(kernel  kernel       DEPS core HEADERS kernel.h)
sdk_area(mtd     mtd          DEPS core kernel HEADERS mtd.h)
sdk_area(raid    raid         DEPS core kernel HEADERS raid.h)
sdk_area(net     net          DEPS core strings conf proc kernel HEADERS net.h)
sdk_area(db      db/store     DEPS core unicode strings conf EXTERNAL db HEADERS db.h)
sdk_area(events  base/events  DEPS core strings conf HEADERS eventlog.h internal/event_user_name.h)
sdk_area(mail    mail         DEPS core strings unicode conf proc kernel events net HEADERS mail.h)
sdk_area(autoblock autoblock  DEPS core strings conf proc events net mail HEADERS autoblock.h)
sdk_area(cron    cron         DEPS core strings conf proc HEADERS cron.h)
sdk_area(backup  backup       DEPS core unicode strings conf pwhash proc HEADERS backup.h)
sdk_area(accounts db/accounts DEPS core unicode strings conf pwhash proc db events autoblock backup
                              HEADERS user.h group.h share.h)

# The table the layering test reads.
get_property(layering GLOBAL PROPERTY SDK_LAYERING)
file(WRITE ${CMAKE_BINARY_DIR}/sdk_layering.txt "")
foreach(entry IN LISTS layering)
  file(APPEND ${CMAKE_BINARY_DIR}/sdk_layering.txt "${entry}\n")
endforeach()
