import math

import pytest

import _vantrel as v


DEFAULT_REPR = (
    "LAParams(line_overlap=0.5, char_margin=2, line_margin=0.5, word_margin=0.1, "
    "boxes_flow=Some(0.5), detect_vertical=false, all_texts=false)"
)


def test_defaults_and_repr():
    p = v.LAParams()
    assert (p.line_overlap, p.char_margin, p.line_margin, p.word_margin) == (0.5, 2.0, 0.5, 0.1)
    assert p.boxes_flow == 0.5 and p.detect_vertical is False and p.all_texts is False
    assert repr(p) == DEFAULT_REPR
    assert v.LAParams.__text_signature__ == (
        "(line_overlap=0.5, char_margin=2.0, line_margin=0.5, word_margin=0.1, boxes_flow=..., "
        "detect_vertical=False, all_texts=False)"
    )
    assert v.LAParams.__doc__ == (
        "Layout analysis parameters.\n\nControls how characters are grouped into lines, words, and text boxes."
    )
    assert v.__all__[1] == "LAParams"


@pytest.mark.parametrize(
    "kwargs, fragment",
    [
        ({"char_margin": 3}, "char_margin=3,"),
        ({"line_overlap": 0.25}, "line_overlap=0.25,"),
        ({"word_margin": 1e20}, "word_margin=100000000000000000000,"),
        ({"line_margin": 1e-7}, "line_margin=0.0000001,"),
        ({"boxes_flow": None}, "boxes_flow=None,"),
        ({"boxes_flow": 1}, "boxes_flow=Some(1.0),"),
        ({"boxes_flow": -0.75}, "boxes_flow=Some(-0.75),"),
        ({"boxes_flow": 5.0}, "boxes_flow=Some(5.0),"),  # stored, refused only when used
        ({"boxes_flow": math.nan}, "boxes_flow=Some(NaN),"),
        ({"boxes_flow": 1e-7}, "boxes_flow=Some(1e-7),"),
        ({"detect_vertical": True}, "detect_vertical=true,"),
        ({"all_texts": True}, "all_texts=true)"),
        ({"char_margin": math.inf}, "char_margin=inf,"),
    ],
)
def test_repr_renderings(kwargs, fragment):
    assert fragment in repr(v.LAParams(**kwargs))


def test_positional_arguments_and_int_conversion():
    p = v.LAParams(1, 3, 0.25, 0.2, None, True, True)
    assert p.char_margin == 3.0 and isinstance(p.char_margin, float)
    assert p.boxes_flow is None and p.detect_vertical is True and p.all_texts is True


def test_absent_and_none_boxes_flow_differ():
    assert v.LAParams().boxes_flow == 0.5
    assert v.LAParams(boxes_flow=None).boxes_flow is None
    p = v.LAParams()
    p.boxes_flow = None
    assert p.boxes_flow is None
    p.boxes_flow = 0.25
    assert p.boxes_flow == 0.25


@pytest.mark.parametrize(
    "kwargs, name",
    [
        ({"detect_vertical": 1}, "detect_vertical"),
        ({"all_texts": "yes"}, "all_texts"),
        ({"line_overlap": "0.5"}, "line_overlap"),
        ({"boxes_flow": "0.5"}, "boxes_flow"),
        # arguments are converted in order: the first bad one is named
        ({"char_margin": "x", "word_margin": "y"}, "char_margin"),
    ],
)
def test_wrong_types_name_the_argument(kwargs, name):
    with pytest.raises(TypeError, match=rf"^argument '{name}': ") as info:
        v.LAParams(**kwargs)
    assert isinstance(info.value.__cause__, TypeError)


def test_numpy_bool_is_accepted():
    np = pytest.importorskip("numpy")
    p = v.LAParams(detect_vertical=np.bool_(True))
    assert p.detect_vertical is True


def test_setters_convert_and_refuse():
    p = v.LAParams()
    p.line_margin = 2
    assert p.line_margin == 2.0
    with pytest.raises(TypeError, match=r"^argument 'line_margin': "):
        p.line_margin = "wide"
    assert p.line_margin == 2.0
    with pytest.raises(TypeError, match=r"^argument 'all_texts': "):
        p.all_texts = 0
    assert p.all_texts is False
    with pytest.raises(AttributeError, match="can't delete attribute"):
        del p.word_margin
    assert p.word_margin == 0.1
    with pytest.raises(AttributeError):
        p.no_such_field = 1
    assert not hasattr(p, "__dict__")


def test_not_subclassable():
    with pytest.raises(TypeError):
        type("Sub", (v.LAParams,), {})


@pytest.mark.skipif(not hasattr(v, "_layout_pages_for_tests"), reason="needs a test build")
@pytest.mark.parametrize("flow", [1.5, -1.01, math.nan, math.inf])
def test_out_of_range_boxes_flow_is_a_value_error_when_used(flow):
    data = minimal_pdf()
    with pytest.raises(ValueError, match=r"^boxes_flow should be None, or a number between -1 and \+1$"):
        v._layout_pages_for_tests(data, v.LAParams(boxes_flow=flow))
    # the limits themselves are accepted
    for ok in (-1.0, 1.0, None):
        assert len(v._layout_pages_for_tests(data, v.LAParams(boxes_flow=ok))) == 1


def test_laparams_argument_must_be_laparams():
    if not hasattr(v, "_layout_pages_for_tests"):
        pytest.skip("needs a test build")
    with pytest.raises(TypeError, match=r"^argument 'laparams': "):
        v._layout_pages_for_tests(minimal_pdf(), {"boxes_flow": 0.5})


def minimal_pdf():
    from layoutpdf import text_pdf  # noqa: PLC0415

    return text_pdf(["Hello"])
