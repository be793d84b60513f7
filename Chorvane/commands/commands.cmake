# chorvane_commands: the main window's commands: the menu bar, the toolbar's pictures, tooltips and
# handlers, and the keys that reach them. Not the windows they show, the skin choice or the shell services.

# The toolbar's pictures are drawn as SVG and built into PNG at 32 and 64 pixels: a PNG
# needs no SVG renderer loaded at start.
add_executable(render_icons ${CMAKE_CURRENT_LIST_DIR}/render_icons.cpp)
target_link_libraries(render_icons PRIVATE Qt6::Gui)
set(toolbar_icon_names songs search sing help support contact website close)
set(toolbar_svgs)
set(toolbar_pngs)
foreach(name IN LISTS toolbar_icon_names)
  list(APPEND toolbar_svgs ${CMAKE_CURRENT_LIST_DIR}/icons/${name}.svg)
  list(APPEND toolbar_pngs ${CMAKE_CURRENT_BINARY_DIR}/toolbar_icons/icons/${name}.png
                           ${CMAKE_CURRENT_BINARY_DIR}/toolbar_icons/icons/${name}@2x.png)
endforeach()
add_custom_command(
  OUTPUT ${toolbar_pngs}
  COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen
          $<TARGET_FILE:render_icons> ${CMAKE_CURRENT_BINARY_DIR}/toolbar_icons/icons 32 ${toolbar_svgs}
  DEPENDS render_icons ${toolbar_svgs}
  COMMENT "Rendering the toolbar pictures"
  VERBATIM)

add_library(chorvane_commands STATIC ${CMAKE_CURRENT_LIST_DIR}/UnitMainCommands.cpp)
qt_add_resources(chorvane_commands toolbar_icons
  PREFIX /commands
  BASE ${CMAKE_CURRENT_BINARY_DIR}/toolbar_icons
  FILES ${toolbar_pngs})
target_include_directories(chorvane_commands PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(chorvane_commands PUBLIC chorvane_common chorvane_skin chorvane_sources chorvane_message_box Qt6::Widgets)
