"""The binding layer, through the test-only module built with VANTREL_TEST_HOOKS."""
import gc
import inspect
import sys
import threading
import types
import weakref

import pytest

hooks = pytest.importorskip("_vantrel_testhooks")


def test_binding_positional_keyword_and_defaults():
    assert hooks.bind_probe(1) == (1, 2.5, None, False, None, None)
    assert hooks.bind_probe(1, 3, "x", True, (1, 2, 3, 4), [5, 6]) == (
        1, 3.0, "x", True, (1.0, 2.0, 3.0, 4.0), [5, 6])
    assert hooks.bind_probe(items=(7,), a=2, c=None) == (2, 2.5, None, False, None, [7])


@pytest.mark.parametrize("call, message", [
    (lambda: hooks.bind_probe(), "bind_probe() missing 1 required positional argument: 'a'"),
    (lambda: hooks.bind_probe(1, 2, 3, 4, 5, 6, 7),
     "bind_probe() takes from 1 to 6 positional arguments but 7 were given"),
    (lambda: hooks.u32_probe(1, 2), "u32_probe() takes 1 positional argument but 2 were given"),
    (lambda: hooks.required_probe(1, 2, 3, 4), "required_probe() takes 3 positional arguments but 4 were given"),
    (lambda: hooks.required_probe(), "required_probe() missing 3 required positional arguments: 'x', 'y', and 'z'"),
    (lambda: hooks.required_probe(1, z=3), "required_probe() missing 1 required positional argument: 'y'"),
    (lambda: hooks.required_probe(y=1), "required_probe() missing 2 required positional arguments: 'x' and 'z'"),
    (lambda: hooks.bind_probe(1, a=2), "bind_probe() got multiple values for argument 'a'"),
    (lambda: hooks.bind_probe(1, z=2), "bind_probe() got an unexpected keyword argument 'z'"),
    (lambda: hooks.Holder(1, 2), "Holder() takes from 0 to 1 positional arguments but 2 were given"),
    (lambda: hooks.Base(), "Base() missing 1 required positional argument: 'x'"),
    (lambda: hooks.Base(y=1), "Base() got an unexpected keyword argument 'y'"),
])
def test_binding_errors_use_the_host_wording(call, message):
    with pytest.raises(TypeError) as info:
        call()
    assert str(info.value) == message
    assert info.value.__cause__ is None


@pytest.mark.parametrize("kwargs, name", [
    ({"a": "1"}, "a"),
    ({"a": 1.5}, "a"),
    ({"a": 1, "b": "x"}, "b"),
    ({"a": 1, "c": 3}, "c"),
    ({"a": 1, "flag": 1}, "flag"),                # a bool parameter takes only a bool
    ({"a": 1, "box": [1, 2, 3, 4]}, "box"),       # a box is a tuple
    ({"a": 1, "box": (1, 2, 3)}, "box"),
    ({"a": 1, "box": (1, 2, 3, "x")}, "box"),
    ({"a": 1, "items": "12"}, "items"),           # a sequence but not a str
    ({"a": 1, "items": [1, None]}, "items"),
    ({"a": None}, "a"),                           # None only where the default is None
])
def test_conversion_type_errors_name_the_argument_with_the_first_error_as_cause(kwargs, name):
    with pytest.raises(TypeError) as info:
        hooks.bind_probe(**kwargs)
    first = info.value.__cause__
    assert isinstance(first, TypeError)
    assert str(info.value) == f"argument '{name}': {first}"


@pytest.mark.parametrize("value", [-1, 2**32, 2**64])
def test_integer_range_errors_pass_unchanged(value):
    with pytest.raises(OverflowError) as info:
        hooks.u32_probe(value)
    assert not str(info.value).startswith("argument")
    assert info.value.__cause__ is None
    with pytest.raises(OverflowError):
        hooks.bind_probe(2**63)


def test_text_signatures():
    sig = inspect.signature(hooks.bind_probe)
    assert list(sig.parameters) == ["a", "b", "c", "flag", "box", "items"]
    assert sig.parameters["b"].default == 2.5
    assert sig.parameters["a"].default is inspect.Parameter.empty
    assert str(inspect.signature(hooks.Holder)) == "(value=None)"
    assert hooks.Holder.__doc__ == "Holds one object."
    assert str(inspect.signature(hooks.Holder.call)) == "(self, /, fn)"


@pytest.mark.parametrize("kind, exc_type, message", [
    ("core", ValueError, "PDF syntax error: bad object"),
    ("core_prefixed", ValueError, "Failed to parse PDF: "),
    ("memory", MemoryError, None),
    ("python", KeyError, "'missing'"),
    ("unset", SystemError, "attempted to fetch exception but none was set"),
])
def test_cpp_failures_become_python_exceptions(kind, exc_type, message):
    with pytest.raises(exc_type) as info:
        hooks.raise_probe(kind)
    if message is not None:
        assert str(info.value).startswith(message)


@pytest.mark.parametrize("kind, message", [
    ("fault", "impossible state"),
    ("unknown", "unknown C++ exception"),
])
def test_other_cpp_exceptions_are_internal_faults(kind, message):
    fault = hooks.internal_fault()
    assert fault.__bases__ == (BaseException,)
    assert (fault.__module__, fault.__name__) == ("_vantrel", "InternalFault")
    assert hooks.internal_fault() is fault
    with pytest.raises(fault) as info:
        hooks.raise_probe(kind)
    assert info.value.args == (message,)
    assert not isinstance(info.value, Exception)


def test_class_properties():
    for cls in (hooks.Holder, hooks.Sealed, hooks.Base, hooks.WithDict):
        assert cls.__module__ == "_vantrel_testhooks"
        assert cls.__bases__ == (object,)
    # The type's own name is bare: it is what error messages show.
    with pytest.raises(TypeError, match="cannot create 'Sealed' instances"):
        hooks.Sealed()
    sealed = hooks.make_sealed()
    assert type(sealed) is hooks.Sealed and sealed.n == 7
    with pytest.raises(AttributeError):
        sealed.other = 1
    with pytest.raises(TypeError):
        weakref.ref(hooks.Holder())
    for cls in (hooks.Holder, hooks.Sealed, hooks.WithDict):
        with pytest.raises(TypeError):
            type("Sub", (cls,), {})


def test_subclassable_class_builds_the_subclass():
    class Sub(hooks.Base):
        def double(self):
            return 2 * self.x

    s = Sub(21)
    assert type(s) is Sub and s.double() == 42
    s.extra = "ok"  # the Python subclass has its own __dict__
    assert hooks.Base(3).x == 3
    with pytest.raises(AttributeError):
        hooks.Base(3).extra = 1


def test_instance_dict_only_where_asked():
    w = hooks.WithDict()
    w.label = "a"
    assert w.__dict__ == {"label": "a"}
    with pytest.raises(AttributeError):
        hooks.Holder().label = "a"


def test_setter_and_delete():
    h = hooks.Holder()
    assert h.value is None
    h.value = [1]
    assert h.value == [1] and h.peek() == [1]
    with pytest.raises(AttributeError, match="can't delete attribute"):
        del h.value
    assert h.value == [1]
    assert repr(h) == "<Holder [1]>"


def test_gc_reclaims_a_cycle_through_a_binding_object():
    class Node:
        pass

    gc.collect()
    before = hooks.holder_count()
    node = Node()
    holder = hooks.Holder(node)
    node.holder = holder
    alive = weakref.ref(node)
    assert gc.is_tracked(holder)
    del node, holder
    gc.collect()
    assert alive() is None
    assert hooks.holder_count() == before


def test_gc_reclaims_a_self_cycle_and_an_instance_dict_cycle():
    gc.collect()
    before = hooks.holder_count()
    h = hooks.Holder()
    h.value = h
    w = hooks.WithDict()
    w.me = w
    del h, w
    gc.collect()
    assert hooks.holder_count() == before


def test_exclusive_use_refuses_reentry():
    h = hooks.Holder("v")
    seen = []

    def reenter():
        for call in (lambda: h.call(lambda: None), h.peek):
            with pytest.raises(RuntimeError) as info:
                call()
            seen.append(str(info.value))
        return "done"

    assert h.call(reenter) == "done"
    assert seen == ["Already borrowed", "Already mutably borrowed"]
    assert h.call(lambda: h.value) == "v"  # released again afterwards


def test_exclusive_use_is_released_on_failure():
    h = hooks.Holder()

    def fail():
        raise KeyError("x")

    with pytest.raises(KeyError):
        h.call(fail)
    assert h.call(lambda: 1) == 1


def test_work_without_the_gil_from_several_threads():
    results = []

    def work():
        results.append(hooks.gil_probe(100000))

    threads = [threading.Thread(target=work) for _ in range(4)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert results == [5000050000] * 4


def test_a_thread_without_the_gil_attaches_to_run_python_code():
    # Python 3.11 ends the process when a new thread state finds no memory,
    # so there a thread without one is refused, never given one.
    attaches = sys.version_info >= (3, 12)
    threads = []
    assert hooks.call_on_thread(lambda: threads.append(threading.get_ident())) is attaches
    assert len(threads) == int(attaches)
    assert threading.get_ident() not in threads


def test_add_appends_to_all_before_setting():
    fresh = types.ModuleType("fresh")
    hooks.add_probe(fresh, "a", 1)
    hooks.add_probe(fresh, "b", 2)
    assert fresh.__all__ == ["a", "b"] and (fresh.a, fresh.b) == (1, 2)

    tupled = types.ModuleType("tupled")
    tupled.__all__ = ("a",)
    with pytest.raises(TypeError):
        hooks.add_probe(tupled, "b", 2)
    assert not hasattr(tupled, "b")

    class Refuses:
        __slots__ = ("__all__",)

    target = Refuses()
    with pytest.raises(AttributeError):
        hooks.add_probe(target, "b", 2)
    assert target.__all__ == ["b"]  # listed first, then set


def test_no_reference_leaks_on_success_or_failure():
    value = object()
    before = sys.getrefcount(value)
    for _ in range(100):
        hooks.Holder(value)
        h = hooks.Holder()
        h.value = value
        h.value = None
        with pytest.raises(TypeError):
            hooks.bind_probe(1, items=[1, value])
        with pytest.raises(TypeError):
            hooks.bind_probe(value, z=value)
    del h
    assert sys.getrefcount(value) == before
