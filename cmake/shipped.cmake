# What ships with the IDE beside its bin/ folder: the target library and
# kernel (target/) and the help with the tips file (help/). The program
# finds them relative to its own directory, in the build tree as after an
# install.
set(tsw_shipped_outputs)
foreach(folder IN ITEMS target help)
  file(GLOB shipped_files CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${folder}/*)
  # A compile's outputs and the index caches are made where they are used.
  list(FILTER shipped_files EXCLUDE REGEX "/\\.[^/]*$|\\.(brk|BRK|MD1|HX1)$")
  foreach(source IN LISTS shipped_files)
    get_filename_component(name ${source} NAME)
    set(output ${CMAKE_BINARY_DIR}/${folder}/${name})
    add_custom_command(OUTPUT ${output} COMMAND ${CMAKE_COMMAND} -E copy_if_different ${source} ${output}
                       DEPENDS ${source} VERBATIM)
    list(APPEND tsw_shipped_outputs ${output})
  endforeach()
endforeach()
add_custom_target(tsw_shipped ALL DEPENDS ${tsw_shipped_outputs})
add_dependencies(tsw tsw_shipped)

install(TARGETS tsw RUNTIME DESTINATION bin)
install(TARGETS tsw_english LIBRARY DESTINATION bin)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/target ${PROJECT_SOURCE_DIR}/help DESTINATION .
        PATTERN ".*" EXCLUDE PATTERN "*.brk" EXCLUDE PATTERN "*.MD1" EXCLUDE PATTERN "*.HX1" EXCLUDE)
