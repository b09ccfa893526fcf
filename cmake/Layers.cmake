# The libraries form layers, listed from the bottom up; each one links only
# libraries of lower layers. A library sees only the headers of what it links,
# so a lower one that includes a header from above (a window, the toolkit)
# fails to compile. Libraries of one layer are separated by spaces. The
# program (qzvphone), which puts them all together, is the top layer alone.
set(QZV_LAYERS
  "qzv_base qzv_resources"
  "qzv_app qzv_crash_handler"
  "qzv_sipcipher qzv_rtpred"
  "qzv_telephony"
  "qzv_toolkit"
  "qzv_ui"
  "qzvphone")

# Stops the configuration when a target of the layers
#  - links one of its own layer or above, or a library of the project that is
#    in no layer (a test's or a benchmark's);
#  - names a folder of the project among its own include folders other than
#    its own: it would see headers of what it does not link;
#  - shares its folder with a target of another layer: a folder is one layer.
# Call it once every target of the project is defined.
function(qzv_check_layers)
  set(_rank 0)
  foreach(_layer IN LISTS QZV_LAYERS)
    string(REPLACE " " ";" _members "${_layer}")
    foreach(_target IN LISTS _members)
      set(_rank_of_${_target} ${_rank})
    endforeach()
    math(EXPR _rank "${_rank} + 1")
  endforeach()
  string(REPLACE ";" " | " _order "${QZV_LAYERS}")
  foreach(_layer IN LISTS QZV_LAYERS)
    string(REPLACE " " ";" _members "${_layer}")
    foreach(_target IN LISTS _members)
      if(NOT TARGET ${_target})
        message(FATAL_ERROR "Layers: ${_target} is not a target")
      endif()
      get_target_property(_folder ${_target} SOURCE_DIR)
      file(RELATIVE_PATH _where ${PROJECT_SOURCE_DIR} ${_folder})
      string(MAKE_C_IDENTIFIER "folder_${_where}" _folder_key)
      if(DEFINED _layer_of_${_folder_key} AND NOT _layer_of_${_folder_key} EQUAL _rank_of_${_target})
        message(FATAL_ERROR "Layers: ${_where}/ holds ${_target} and ${_first_in_${_folder_key}}, "
                            "which are of different layers: give each layer folders of its own "
                            "(layers from the bottom: ${_order})")
      endif()
      set(_layer_of_${_folder_key} ${_rank_of_${_target}})
      set(_first_in_${_folder_key} ${_target})

      get_target_property(_links ${_target} LINK_LIBRARIES)
      foreach(_link IN LISTS _links)
        if(NOT _link OR NOT TARGET ${_link})
          continue()
        endif()
        get_target_property(_imported ${_link} IMPORTED)
        if(_imported)
          continue()
        endif()
        if(NOT DEFINED _rank_of_${_link})
          message(FATAL_ERROR "Layers: ${_target} must not link ${_link}, a library of the project "
                              "that is in no layer (layers from the bottom: ${_order})")
        endif()
        if(NOT _rank_of_${_link} LESS _rank_of_${_target})
          message(FATAL_ERROR "Layers: ${_target} must not link ${_link}, which is not below it "
                              "(layers from the bottom: ${_order})")
        endif()
      endforeach()

      get_target_property(_includes ${_target} INCLUDE_DIRECTORIES)
      foreach(_include IN LISTS _includes)
        if(NOT _include OR _include MATCHES "^\\$<")
          continue()
        endif()
        cmake_path(ABSOLUTE_PATH _include BASE_DIRECTORY ${_folder} NORMALIZE)
        string(REGEX REPLACE "/$" "" _include "${_include}")
        cmake_path(IS_PREFIX PROJECT_SOURCE_DIR "${_include}" NORMALIZE _in_project)
        cmake_path(IS_PREFIX PROJECT_BINARY_DIR "${_include}" NORMALIZE _in_build)
        if(_in_project AND NOT _in_build AND NOT _include STREQUAL _folder)
          message(FATAL_ERROR "Layers: ${_target} names ${_include} among its include folders: "
                              "a target sees the headers of its own folder and of what it links, "
                              "nothing else (layers from the bottom: ${_order})")
        endif()
      endforeach()
    endforeach()
  endforeach()
endfunction()
