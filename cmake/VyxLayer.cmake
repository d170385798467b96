# A layer is one static library made of every .cpp file in its folder, so that
# adding a subject never means editing a list of sources.

# Headers from outside the project that most files use, precompiled once per
# target. Only standard and Qt headers go here, never one of ours, so a file
# that forgets to include one of our headers still fails to build; the fuzz
# build compiles without precompiled headers and catches a forgotten standard
# or Qt include in the layers it builds.
set(VYX_PCH_STD
  <algorithm> <array> <atomic> <cmath> <cstdint> <cstring> <functional> <limits>
  <map> <memory> <optional> <string> <utility> <vector>)
set(VYX_PCH_QT_CORE
  <QByteArray> <QFile> <QHash> <QList> <QObject> <QString> <QStringList> <QVariant>)
set(VYX_PCH_QT_GUI <QAction> <QColor> <QFont>)
set(VYX_PCH_QT_WIDGETS <QWidget>)
set(VYX_PCH_TESTS <gtest/gtest.h>)

# Whether a target links the given target, directly or through the layers it links.
function(vyx_links_transitively target wanted out)
  set(seen "")
  set(queue ${target})
  set(found FALSE)
  while(queue)
    list(POP_FRONT queue current)
    if(current IN_LIST seen OR NOT TARGET ${current})
      continue()
    endif()
    list(APPEND seen ${current})
    if(current STREQUAL wanted)
      set(found TRUE)
      break()
    endif()
    get_target_property(links ${current} LINK_LIBRARIES)
    get_target_property(ilinks ${current} INTERFACE_LINK_LIBRARIES)
    foreach(l IN LISTS links ilinks)
      if(l AND NOT l MATCHES "-NOTFOUND$" AND NOT l MATCHES "^\\$<")
        list(APPEND queue ${l})
      endif()
    endforeach()
  endwhile()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# The Qt level a target builds at: core, gui or widgets, by the highest Qt
# module it links, directly or through the layers it links.
function(vyx_qt_level target out)
  vyx_links_transitively(${target} Qt6::Widgets hasWidgets)
  vyx_links_transitively(${target} Qt6::Gui hasGui)
  if(hasWidgets)
    set(${out} widgets PARENT_SCOPE)
  elseif(hasGui)
    set(${out} gui PARENT_SCOPE)
  else()
    set(${out} core PARENT_SCOPE)
  endif()
endfunction()

# The tests' own code is compiled at -O1 in an optimised build: the layers
# under test keep their optimisation, and a test file, which runs once, costs
# a quarter less to compile. Its precompiled header is built the same way.
function(vyx_test_optimisation target)
  target_compile_options(${target} PRIVATE $<$<CONFIG:Release>:-O1>)
  if(VYX_SANITIZE OR VYX_FUZZ)
    # The instrumented code runs several times slower: the tests' waits for the
    # simulated market and the workers last that much longer before failing.
    # The precompiled header's host gets it too, so the two agree.
    target_compile_definitions(${target} PRIVATE VYX_TEST_WAIT_SCALE=4)
  endif()
endfunction()

# One precompiled header per flavour, built once by a host target of its own
# and reused by every target of that flavour (REUSE_FROM): a flavour is a Qt
# level, for the layers and, with GoogleTest, for the tests. A header is about
# 150 MB, and each file compiled with it maps and partly copies it, so there
# are as few of them as there are flavours. The hosts have the flags and
# defines of the targets that reuse them: the compile options are the
# project's, and the Qt modules' macros are not tested by the headers.
function(vyx_pch_host flavour level tests out)
  set(host vyx_pch_${flavour})
  set(${out} ${host} PARENT_SCOPE)
  if(TARGET ${host})
    return()
  endif()
  set(headers ${VYX_PCH_STD} ${VYX_PCH_QT_CORE})
  set(links Qt6::Core)
  if(level STREQUAL "gui" OR level STREQUAL "widgets")
    list(APPEND headers ${VYX_PCH_QT_GUI})
    list(APPEND links Qt6::Gui)
  endif()
  if(level STREQUAL "widgets")
    list(APPEND headers ${VYX_PCH_QT_WIDGETS})
    list(APPEND links Qt6::Widgets)
  endif()
  if(tests)
    list(APPEND headers ${VYX_PCH_TESTS})
    list(APPEND links GTest::gtest)
  endif()
  set(source ${CMAKE_BINARY_DIR}/pch/${host}.cpp)
  file(CONFIGURE OUTPUT ${source} CONTENT "// The host of the ${flavour} precompiled header.\n")
  add_library(${host} OBJECT ${source})
  target_link_libraries(${host} PRIVATE ${links})
  if(tests)
    vyx_test_optimisation(${host})
  endif()
  target_precompile_headers(${host} PRIVATE ${headers})
endfunction()

# Precompiled standard and Qt headers for a target, limited to the Qt modules it
# links, so the header of a module above the target never reaches its files.
# TESTS adds GoogleTest.
function(vyx_precompile target)
  cmake_parse_arguments(P "TESTS" "" "" ${ARGN})
  if(NOT VYX_PCH)
    return()
  endif()
  vyx_qt_level(${target} level)
  set(flavour ${level})
  if(P_TESTS)
    set(flavour tests_${level})
  endif()
  vyx_pch_host(${flavour} ${level} "${P_TESTS}" host)
  target_precompile_headers(${target} REUSE_FROM ${host})
endfunction()

# Unity builds compile a target's files in batches, sharing the parsing of the
# headers they have in common and the loading of the precompiled header, which
# is most of the cost of a small file. Every layer and test target is built so:
# no two files of a target may define the same name in their unnamed namespaces
# or as file-local statics. VYX_UNITY=OFF turns every target back to one file at a time.
function(vyx_unity target)
  if(VYX_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${VYX_UNITY_BATCH})
  endif()
endfunction()

function(vyx_layer name)
  cmake_parse_arguments(L "" "" "LINKS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  file(GLOB resources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  if(NOT sources)
    # A layer whose subjects have not arrived yet still links.
    file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp "")
    set(sources ${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp)
  endif()
  add_library(${name} STATIC ${sources} ${headers} ${resources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${L_LINKS})
  # moc runs only on headers that declare Q_OBJECT.
  set_target_properties(${name} PROPERTIES AUTORCC ON AUTOMOC ON)
  vyx_precompile(${name})
  vyx_unity(${name})
endfunction()

# One GoogleTest binary per layer, from every *_test.cpp in the folder.
function(vyx_layer_tests name)
  # SUBFOLDERS: the tests sit in sub-folders that mirror the layer's subjects.
  # FOLDERS: only these folders (relative to this one, "." for its own files),
  # each without its sub-folders, for a layer whose tests make several binaries.
  # HEADLESS: the binary loads no platform plugin (QT_QPA_PLATFORM is not set),
  # for tests of code that needs no screen.
  # HEAVY n: where each binary runs as several processes, this one runs as n
  # times as many, scheduled first: a binary whose tests log on to the
  # simulated market many times, so no single process nears ctest's timeout.
  cmake_parse_arguments(T "SUBFOLDERS;HEADLESS" "HEAVY" "LINKS;FOLDERS" ${ARGN})
  if(T_FOLDERS)
    set(sources "")
    foreach(folder ${T_FOLDERS})
      file(GLOB folder_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*_test.cpp
        ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*_helpers.cpp)
      # One unity batch per folder, so the file-local helper names of two
      # subjects' tests never meet in one batch.
      string(MAKE_C_IDENTIFIER "${name}_${folder}" group)
      set_source_files_properties(${folder_sources} PROPERTIES UNITY_GROUP ${group})
      list(APPEND sources ${folder_sources})
    endforeach()
  elseif(T_SUBFOLDERS)
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp
      ${CMAKE_CURRENT_SOURCE_DIR}/*_helpers.cpp)
  else()
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*_helpers.cpp)
  endif()
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${T_LINKS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(${name} PRIVATE VYX_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data")
  vyx_test_optimisation(${name})
  vyx_precompile(${name} TESTS)
  vyx_unity(${name})
  if(T_FOLDERS)
    set_target_properties(${name} PROPERTIES UNITY_BUILD_MODE GROUP)
  endif()
  set(environment "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8")
  # The variable is taken out even when the caller's shell sets it, so a test
  # that reaches for a screen fails here instead of finding the offscreen one.
  set(modification "")
  if(T_HEADLESS)
    set(environment "LC_ALL=C.UTF-8")
    set(modification "QT_QPA_PLATFORM=unset:")
  endif()
  if(VYX_TEST_SHARDS GREATER 0)
    # A few processes per binary, each running its share of the tests one
    # after another: the sanitizers' start-up and leak check at exit are then
    # paid a few times instead of once per test.
    set(shards ${VYX_TEST_SHARDS})
    set(cost 0)
    if(T_HEAVY)
      math(EXPR shards "${VYX_TEST_SHARDS} * ${T_HEAVY}")
      set(cost 1000)
    endif()
    math(EXPR last "${shards} - 1")
    foreach(shard RANGE ${last})
      add_test(NAME ${name}/${shard} COMMAND ${name})
      set_tests_properties(${name}/${shard} PROPERTIES COST ${cost} ENVIRONMENT
        "${environment};GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${shard}")
      if(modification)
        set_tests_properties(${name}/${shard} PROPERTIES ENVIRONMENT_MODIFICATION "${modification}")
      endif()
    endforeach()
  else()
    if(modification)
      gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ENVIRONMENT "${environment}"
        ENVIRONMENT_MODIFICATION "${modification}")
    else()
      gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ENVIRONMENT "${environment}")
    endif()
  endif()
endfunction()
