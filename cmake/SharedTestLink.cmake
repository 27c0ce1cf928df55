# In a build with tests, the tests, the benchmarks and the screenshot tools
# link the program's code as one shared library (kw_shared) instead of each
# its own copy of the static libraries (through a stand-in per library that
# carries its include folders, definitions and Qt modules), and they are not
# relinked when that library changes: they load it when they start. A change in one source file
# then relinks the shared library, the program and what the build itself runs,
# not every test. The program (knobwerk) and the tools whose output feeds the
# build keep their static libraries: the installed program is one file.
#
# Call kw_link_shared_for_tests() once, after every folder has been added.

# Targets that keep the static libraries; a tool that the build runs belongs
# here, or its output would not follow a change in the code it reads.
set(KW_STATIC_TARGETS knobwerk knobwerk_controls knobwerk_osc_controls knobwerk_manpage)

# Every target defined in `dir` and the folders below it.
function(kw_targets_below dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    kw_targets_below(${sub} below)
    list(APPEND targets ${below})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# `libs` with every program library (also as a private entry, LINK_ONLY)
# replaced by its stand-in <lib>_shared.
function(kw_replace_program_libs libs program out)
  set(result)
  set(replaced FALSE)
  foreach(lib ${libs})
    if(lib MATCHES "^\\$<LINK_ONLY:(.*)>$" AND CMAKE_MATCH_1 IN_LIST program)
      list(APPEND result "$<LINK_ONLY:${CMAKE_MATCH_1}_shared>")
      set(replaced TRUE)
    elseif(lib IN_LIST program)
      list(APPEND result ${lib}_shared)
      set(replaced TRUE)
    else()
      list(APPEND result "${lib}")
    endif()
  endforeach()
  set(${out} "${result}" PARENT_SCOPE)
  set(${out}_changed ${replaced} PARENT_SCOPE)
endfunction()

function(kw_link_shared_for_tests)
  kw_targets_below(${PROJECT_SOURCE_DIR} all)
  # The program libraries: the static libraries outside tests/ and bench/.
  set(program)
  foreach(t ${all})
    get_target_property(type ${t} TYPE)
    get_target_property(source_dir ${t} SOURCE_DIR)
    if(type STREQUAL "STATIC_LIBRARY" AND NOT source_dir MATCHES "^${PROJECT_SOURCE_DIR}/(tests|bench)(/|$)")
      list(APPEND program ${t})
    endif()
  endforeach()

  # One shared library of all their code.
  add_library(kw_shared SHARED)
  set_target_properties(kw_shared PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib
                                             AUTOMOC OFF)
  # The archives whole, by file: as targets their own links to each other
  # would come in again without the whole-archive flag.
  set(archives)
  foreach(lib ${program})
    list(APPEND archives $<TARGET_FILE:${lib}>)
  endforeach()
  target_link_libraries(kw_shared PRIVATE -Wl,--whole-archive ${archives} -Wl,--no-whole-archive)
  set_target_properties(kw_shared PROPERTIES LINK_DEPENDS "${archives}")
  add_dependencies(kw_shared ${program})
  # Each program library gets a stand-in, <lib>_shared, that asks of the
  # code using it what the library asks (its include folders, definitions,
  # Qt modules and the stand-ins of the libraries it uses) and links
  # kw_shared: a test sees the same headers and definitions either way.
  foreach(lib ${program})
    set_target_properties(${lib} PROPERTIES POSITION_INDEPENDENT_CODE ON)
    add_library(${lib}_shared INTERFACE)
    target_link_libraries(${lib}_shared INTERFACE kw_shared)
    target_include_directories(${lib}_shared INTERFACE
      $<TARGET_PROPERTY:${lib},INTERFACE_INCLUDE_DIRECTORIES>)
    target_compile_definitions(${lib}_shared INTERFACE
      $<TARGET_PROPERTY:${lib},INTERFACE_COMPILE_DEFINITIONS>)
    target_compile_options(${lib}_shared INTERFACE
      $<TARGET_PROPERTY:${lib},INTERFACE_COMPILE_OPTIONS>)
    get_target_property(used ${lib} INTERFACE_LINK_LIBRARIES)
    if(NOT used)
      continue()
    endif()
    foreach(dep ${used})
      if(dep IN_LIST program)
        target_link_libraries(${lib}_shared INTERFACE ${dep}_shared)
      elseif(dep MATCHES "^::@" OR dep MATCHES "TARGET_OBJECTS")
        continue()
      elseif(dep MATCHES "^\\$<LINK_ONLY:(.*)>$")
        # Private to the library: only kw_shared links it.
        if(NOT CMAKE_MATCH_1 IN_LIST program)
          target_link_libraries(kw_shared PRIVATE ${CMAKE_MATCH_1})
        endif()
      else()
        if(TARGET ${dep})
          get_target_property(dep_type ${dep} TYPE)
          if(dep_type STREQUAL "OBJECT_LIBRARY")
            # Objects the library hands on (compiled-in resources) go in once.
            target_sources(kw_shared PRIVATE $<TARGET_OBJECTS:${dep}>)
            target_link_libraries(kw_shared PRIVATE $<TARGET_PROPERTY:${dep},LINK_LIBRARIES>)
            continue()
          endif()
        endif()
        target_link_libraries(kw_shared PRIVATE ${dep})
        target_link_libraries(${lib}_shared INTERFACE ${dep})
      endif()
    endforeach()
  endforeach()

  # Everything else that links a program library links its stand-in instead.
  foreach(t ${all})
    if(t IN_LIST program OR t IN_LIST KW_STATIC_TARGETS)
      continue()
    endif()
    get_target_property(type ${t} TYPE)
    if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY)$")
      continue()
    endif()
    foreach(property LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
      get_target_property(libs ${t} ${property})
      if(libs)
        kw_replace_program_libs("${libs}" "${program}" libs)
        if(libs_changed)
          set_target_properties(${t} PROPERTIES ${property} "${libs}")
        endif()
      endif()
    endforeach()
    # A changed kw_shared is loaded at the next start: no relink for it.
    set_target_properties(${t} PROPERTIES LINK_DEPENDS_NO_SHARED ON)
  endforeach()
endfunction()
