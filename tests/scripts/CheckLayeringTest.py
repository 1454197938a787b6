"""The layering check finds each kind of fault in a small source tree, and passes a sound one."""

import importlib.util
import sys
import tempfile
import unittest
from pathlib import Path

SCRIPT = Path(__file__).resolve().parents[2] / "scripts" / "check-layering.py"
spec = importlib.util.spec_from_file_location("check_layering", SCRIPT)
check_layering = importlib.util.module_from_spec(spec)
spec.loader.exec_module(check_layering)

# A sound tree: picture <- common <- settings <- capture <- app.
SOUND = {
    "platform/picture/CMakeLists.txt": "quorbel_add_library(qb_picture DEPS Qt6::Gui)",
    "platform/picture/Picture.h": "#pragma once\n",
    "common/CMakeLists.txt": "quorbel_add_library(qb_common DEPS qb_picture)",
    "common/Rounding.h": '#include "platform/picture/Picture.h"\n',
    "settings/CMakeLists.txt": "# The settings.\nquorbel_add_library(qb_settings PRIVATE_DEPS qb_common)",
    "settings/Settings.h": "#pragma once\n",
    "settings/Settings.cpp": '#include "settings/Settings.h"\n#include "common/Rounding.h"\n',
    "capture/CMakeLists.txt": "quorbel_add_library(qb_capture DEPS qb_settings PRIVATE_DEPS qb_common)",
    "capture/Capture.h": '#include "settings/Settings.h"\n#include "Local.h"\n',
    "capture/Local.h": "#pragma once\n",
    "capture/Capture.cpp": '#include "capture/Capture.h"\n#include "common/Rounding.h"\n',
    "app/CMakeLists.txt": "quorbel_add_library(qb_app\n    DEPS qb_capture\n    $<$<BOOL:${WITH_X}>:qb_settings>)",
    "app/Panel.h": '#include "capture/Capture.h"\n#include "settings/Settings.h"\n',
}

CASES = [
    ("upward include", {"common/Rounding.h": '#include "app/Panel.h"\n'},
     "common code may not use the app layer"),
    ("undeclared library", {"capture/Capture.cpp": '#include "platform/picture/Picture.h"\n#include "common/Rounding.h"\n'},
     "qb_capture does not declare qb_picture"),
    ("header needs a private library", {"capture/Capture.h": '#include "settings/Settings.h"\n#include "common/Rounding.h"\n'},
     "qb_common must be a public dependency"),
    ("unused declaration", {"app/CMakeLists.txt": "quorbel_add_library(qb_app DEPS qb_capture qb_settings qb_common)"},
     "qb_app declares qb_common but includes none of its headers"),
    ("public library only sources use", {"settings/CMakeLists.txt": "quorbel_add_library(qb_settings DEPS qb_common)"},
     "make it a private dependency"),
    ("unknown library", {"app/CMakeLists.txt": "quorbel_add_library(qb_app DEPS qb_capture qb_settings qb_nowhere)"},
     "declares qb_nowhere, which no folder builds"),
    ("missing local header", {"capture/Capture.h": '#include "settings/Settings.h"\n#include "Gone.h"\n'},
     '"Gone.h", which is not in its folder'),
    ("subfolder sources count as the library's", {"capture/backends/Grab.cpp": '#include "platform/picture/Picture.h"\n'},
     "capture/backends/Grab.cpp: includes \"platform/picture/Picture.h\", but qb_capture does not declare qb_picture"),
    ("cycle", {"settings/CMakeLists.txt": "quorbel_add_library(qb_settings PRIVATE_DEPS qb_common qb_capture)",
               "settings/Settings.cpp": '#include "common/Rounding.h"\n#include "capture/Capture.h"\n'},
     "form a cycle"),
]


def write_tree(root, files):
    for name, text in files.items():
        path = root / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(text, encoding="utf-8")


class CheckLayeringTest(unittest.TestCase):
    def faults(self, changes):
        with tempfile.TemporaryDirectory() as folder:
            root = Path(folder)
            write_tree(root, {**SOUND, **changes})
            return check_layering.check(root)

    def test_sound_tree_passes(self):
        self.assertEqual(self.faults({}), [])

    def test_each_fault_is_reported(self):
        for name, changes, expected in CASES:
            with self.subTest(name):
                faults = self.faults(changes)
                self.assertTrue(any(expected in fault for fault in faults), f"{name}: {faults}")


if __name__ == "__main__":
    sys.exit(unittest.main())
