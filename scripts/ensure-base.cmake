# Creates the word base BASE with the tool NEWBASE when it does not exist yet.
if(NOT EXISTS "${BASE}")
    execute_process(COMMAND "${NEWBASE}" "${BASE}" RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "could not create ${BASE}")
    endif()
    message(STATUS "created ${BASE}")
endif()
