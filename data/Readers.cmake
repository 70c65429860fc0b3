# The data-set tests and sarc's round trip read the packed archive.
foreach(reader test_game_app test_game_race test_tools)
  if(TARGET ${reader})
    add_dependencies(${reader} vorlund_data)
  endif()
endforeach()
