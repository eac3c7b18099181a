# Sources in this folder speak to the terminal: their literals stay UTF-8.
get_directory_property(_velm_opts COMPILE_OPTIONS)
list(REMOVE_ITEM _velm_opts -fexec-charset=CP932)
set_directory_properties(PROPERTIES COMPILE_OPTIONS "${_velm_opts}")
