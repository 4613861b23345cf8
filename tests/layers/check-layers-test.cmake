# Runs the layer check on small source trees, each with one include to judge, and compares the
# outcome: a tree that keeps the order passes, every other fails and names the offending file.
#
#   cmake -DCHECK=<check-layers.cmake> -DWORK=<scratch folder> -P check-layers-test.cmake

cmake_minimum_required(VERSION 3.22)

if(NOT DEFINED CHECK OR NOT DEFINED WORK)
    message(FATAL_ERROR "pass -DCHECK=<check script> -DWORK=<scratch folder>")
endif()

# Every tree holds these files; a case adds one file with one include.
set(base_files
    "src/platform/Pause.h|#pragma once"
    "src/hnet/HNetFrame.h|#pragma once\n#include \"platform/Pause.h\"\n#include <vector>"
    "src/devices/DeviceModel.h|#pragma once\n#include \"hnet/HNetFrame.h\""
    "src/node/NodeRecord.h|#pragma once"
    "src/app/Main.cpp|#include \"node/NodeRecord.h\""
    "sim/SimNetwork.h|#pragma once"
    "src/ui/common/Shell.h|#pragma once"
    "src/ui/layout/Grid.h|#pragma once"
    "src/ui/panel/Panel.h|#pragma once"
    "src/cloud/Job.h|#pragma once"
    "tests/support/Rig.h|#pragma once")

# name | file | include line | expected: "pass" or the text the failure must name
set(cases
    "lower layers|src/node/A.cpp|#include \"devices/DeviceModel.h\"|pass"
    "own folder, bare name|src/hnet/B.cpp|#include \"HNetFrame.h\"|pass"
    "system header|src/platform/C.cpp|#include <hidapi.h>|pass"
    "app uses the simulated network|src/app/Sim.cpp|#include \"sim/SimNetwork.h\"|pass"
    "hnet includes devices|src/hnet/D.cpp|#include \"devices/DeviceModel.h\"|src/hnet/D.cpp: layer hnet includes devices/DeviceModel.h (devices)"
    "platform includes hnet by a relative path|src/platform/E.h|#include \"../hnet/HNetFrame.h\"|src/platform/E.h: layer platform includes ../hnet/HNetFrame.h (hnet)"
    "angle brackets count too|src/devices/F.cpp|#include <node/NodeRecord.h>|src/devices/F.cpp: layer devices includes node/NodeRecord.h (node)"
    "a layer includes sim|src/node/G.cpp|#include \"sim/SimNetwork.h\"|src/node/G.cpp: layer node includes sim/SimNetwork.h (sim)"
    "a missing sim header|src/hnet/H.cpp|  #  include \"sim/Gone.h\"|src/hnet/H.cpp: layer hnet includes sim/Gone.h (sim)"
    "src includes tests|src/devices/I.cpp|#include \"tests/support/Rig.h\"|src/devices/I.cpp: layer devices includes tests/support/Rig.h (tests)"
    "knob links platform only|src/knob/J.cpp|#include \"hnet/HNetFrame.h\"|src/knob/J.cpp: layer knob includes hnet/HNetFrame.h (hnet)"
    "knob uses platform|src/knob/K.cpp|#include \"platform/Pause.h\"|pass"
    "a folder without a layer|src/extra/L.cpp|#include \"platform/Pause.h\"|src/extra/L.cpp: src/extra has no place in the layer order"
    "ui/common includes app|src/ui/common/M.cpp|#include \"app/Main.cpp\"|src/ui/common/M.cpp: layer ui/common includes app/Main.cpp (app)"
    "ui/common includes another ui folder|src/ui/common/N.cpp|#include \"ui/layout/Grid.h\"|src/ui/common/N.cpp: layer ui/common includes ui/layout/Grid.h (ui/layout)"
    "a service includes ui/common|src/calibration/O.cpp|#include \"ui/common/Shell.h\"|src/calibration/O.cpp: layer calibration includes ui/common/Shell.h (ui/common)"
    "a service includes ui by a relative path|src/remote/U.h|#include \"../ui/common/Shell.h\"|src/remote/U.h: layer remote includes ../ui/common/Shell.h (ui/common)"
    "ui/cloud uses its service|src/ui/cloud/V.cpp|#include \"cloud/Job.h\"|pass"
    "a service uses a lower service|src/firmware/W.cpp|#include \"cloud/Job.h\"|pass"
    "cloud includes ui/layout|src/cloud/P.cpp|#include \"ui/layout/Grid.h\"|src/cloud/P.cpp: layer cloud includes ui/layout/Grid.h (ui/layout)"
    "ui/layout uses ui/common by a relative path|src/ui/layout/Q.cpp|#include \"../common/Shell.h\"|pass"
    "ui/layout includes ui/panel|src/ui/layout/S.cpp|#include \"ui/panel/Panel.h\"|src/ui/layout/S.cpp: layer ui/layout includes ui/panel/Panel.h (ui/panel)"
    "ui/panel uses ui/layout|src/ui/panel/T.cpp|#include \"ui/layout/Grid.h\"|pass"
    "a folder under ui without a layer|src/ui/extra/R.cpp|#include \"platform/Pause.h\"|src/ui/extra/R.cpp: src/ui/extra has no place in the layer order")

set(failures "")
set(index 0)
foreach(case IN LISTS cases)
    string(REPLACE "|" ";" parts "${case}")
    list(GET parts 0 name)
    list(GET parts 1 path)
    list(GET parts 2 line)
    list(GET parts 3 expected)

    math(EXPR index "${index} + 1")
    set(tree "${WORK}/case${index}")
    file(REMOVE_RECURSE "${tree}")
    foreach(entry IN LISTS base_files)
        string(FIND "${entry}" "|" bar)
        string(SUBSTRING "${entry}" 0 ${bar} file)
        math(EXPR from "${bar} + 1")
        string(SUBSTRING "${entry}" ${from} -1 text)
        string(REPLACE "\\n" "\n" text "${text}")
        file(WRITE "${tree}/${file}" "${text}\n")
    endforeach()
    file(WRITE "${tree}/${path}" "// ${name}\n${line}\n")

    execute_process(COMMAND "${CMAKE_COMMAND}" -DROOT=${tree} -P "${CHECK}"
                    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
    if(expected STREQUAL "pass")
        if(NOT result EQUAL 0)
            list(APPEND failures "${name}: expected to pass, failed with\n${out}")
        endif()
    else()
        string(FIND "${out}" "${expected}" at)
        if(result EQUAL 0 OR at EQUAL -1)
            list(APPEND failures "${name}: expected a failure naming '${expected}', got (${result})\n${out}")
        endif()
    endif()
endforeach()
file(REMOVE_RECURSE "${WORK}")

if(failures)
    list(JOIN failures "\n" listed)
    message(FATAL_ERROR "${listed}")
endif()
message(STATUS "layer check: ${index} trees judged as expected")
