# The libraries form layers, listed from the bottom up; each one links only
# libraries of lower layers. A library sees only the headers of what it links,
# so a lower one that includes a header from above (a window, the toolkit)
# fails to compile. Libraries of one layer are separated by spaces.
set(QZV_LAYERS
  "qzv_base qzv_resources"
  "qzv_app"
  "qzv_sipcipher qzv_rtpred"
  "qzv_telephony"
  "qzv_toolkit"
  "qzv_ui")

# Stops the configuration when a library links one of its own layer or above.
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
      get_target_property(_links ${_target} LINK_LIBRARIES)
      if(NOT _links)
        continue()
      endif()
      foreach(_link IN LISTS _links)
        if(DEFINED _rank_of_${_link} AND NOT _rank_of_${_link} LESS _rank_of_${_target})
          message(FATAL_ERROR "Layers: ${_target} must not link ${_link}, which is not below it "
                              "(layers from the bottom: ${_order})")
        endif()
      endforeach()
    endforeach()
  endforeach()
endfunction()
