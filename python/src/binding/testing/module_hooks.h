// Test builds only (VANTREL_TEST_HOOKS): private helpers that the module
// initialiser sets on _vantrel outside __all__, so that the Python tests
// can reach layout analysis and the core converters directly. Their sources
// are compiled into the module only in such builds. The binding layer's own
// hooks are a module of their own (testhooks.cpp).
#pragma once

#include "binding/py/capi.h"

namespace vantrel::py {

// _layout_pages_for_tests and _thread_starts_for_tests (layout_hooks.cpp).
void add_layout_test_hook(PyObject* m);
// _core_convert_for_tests and _page_without_core_for_tests (converter_hooks.cpp).
void add_converter_test_hooks(PyObject* m);
// _hold_page_for_tests, _page_gate_state_for_tests, _release_page_for_tests,
// _async_stream_queued_for_tests, _font_data_readings_for_tests,
// _drop_input_on_thread_for_tests, _deferred_releases_for_tests and
// _refuse_thread_states_for_tests (pipeline_hooks.cpp).
void add_pipeline_test_hooks(PyObject* m);

}  // namespace vantrel::py
