# One library target per layer folder, seeing only what it may use.
#
# moravik_layer(<target> <folder>): <target>'s public include folder holds exactly <folder>'s own
# headers (links to them, under their folder's name: "spacemap/FileItem.h"), nothing of a
# sub-folder and nothing of a sibling. What else a target may include comes with what it links,
# so an include of a layer beside or above fails to compile, however it is spelt. Source files
# are added with target_sources() as usual.
function(moravik_layer target folder)
    set(source ${PROJECT_SOURCE_DIR}/src/${folder})
    set(stage ${CMAKE_BINARY_DIR}/layers/${target})
    file(GLOB headers CONFIGURE_DEPENDS RELATIVE ${source}
         ${source}/*.h ${source}/*.hpp ${source}/*.inc)
    # Links that no longer name a header go, so that a moved header is not found by its old name.
    file(GLOB staged RELATIVE ${stage}/${folder} ${stage}/${folder}/*)
    foreach(old IN LISTS staged)
        if(NOT old IN_LIST headers)
            file(REMOVE ${stage}/${folder}/${old})
        endif()
    endforeach()
    foreach(header IN LISTS headers)
        if(NOT EXISTS ${stage}/${folder}/${header})
            file(MAKE_DIRECTORY ${stage}/${folder})
            file(CREATE_LINK ${source}/${header} ${stage}/${folder}/${header} SYMBOLIC)
        endif()
    endforeach()
    target_include_directories(${target} PUBLIC ${stage})
endfunction()
