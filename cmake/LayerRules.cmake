# The two rules that keep the logic testable without a display, checked by the build itself.
#
# 1. The logic library and everything that should need only it link no Qt Gui or Widgets:
#    corvantis_assert_no_widgets(target) fails the configure step when one of them does,
#    directly or through a library it links.
# 2. Folders of app/ form layers, lowest first; a file includes only its own layer and the ones
#    below. The order lives here, and the layer_order test (CheckIncludeLayers.cmake) applies it.

# Folders of one layer are joined by "|".
set(CORVANTIS_LAYERS
  "platform"
  "core"
  "net"
  "service|engine|reports|registration|history"
  "ui"
  "account|backup|restore"
  "panel"
  "program")

function(_corvantis_collect_links target out_var)
  set(seen "${${out_var}}")
  if(NOT TARGET ${target} OR "${target}" IN_LIST seen)
    set(${out_var} "${seen}" PARENT_SCOPE)
    return()
  endif()
  list(APPEND seen ${target})
  get_target_property(aliased ${target} ALIASED_TARGET)
  if(aliased)
    _corvantis_collect_links(${aliased} seen)
  endif()
  foreach(property LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
    get_target_property(links ${target} ${property})
    if(links)
      foreach(link IN LISTS links)
        string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" link "${link}")
        _corvantis_collect_links(${link} seen)
      endforeach()
    endif()
  endforeach()
  set(${out_var} "${seen}" PARENT_SCOPE)
endfunction()

function(corvantis_assert_no_widgets target)
  set(linked "")
  _corvantis_collect_links(${target} linked)
  foreach(forbidden Qt6::Gui Qt6::Widgets Qt::Gui Qt::Widgets corvantis_widgets)
    if("${forbidden}" IN_LIST linked)
      message(FATAL_ERROR "${target} must not link ${forbidden}: it belongs to the logic side")
    endif()
  endforeach()
endfunction()
