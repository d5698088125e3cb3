{
  "format": "vek-drawing",
  "version": 3,
  "scale": 1,
  "frameScale": 1,
  "paper": [210, 297],
  "frames": [
    {"frame": 1, "origin": [0, 0], "segments": [
      {"type": 0, "elements": [
        {"line": [-55, -5, 65, -5]},
        {"arc": [65, 5, 65, -5, 75, 5, 10]},
        {"line": [75, 5, 75, 75]},
        {"arc": [65, 75, 75, 75, 65, 85, 10]},
        {"line": [65, 85, -55, 85]},
        {"arc": [-55, 75, -55, 85, -65, 75, 10]},
        {"line": [-65, 75, -65, 5]},
        {"arc": [-55, 5, -65, 5, -55, -5, 10]}
      ]},
      {"type": 0, "elements": [
        {"circle": [-50, 10, 6.5]},
        {"circle": [-50, 70, 6.5]},
        {"circle": [60, 10, 6.5]},
        {"circle": [60, 70, 6.5]},
        {"arc": [-15, 40, -15, 48, -15, 32, 8]},
        {"line": [-15, 32, 25, 32]},
        {"arc": [25, 40, 25, 32, 25, 48, 8]},
        {"line": [25, 48, -15, 48]}
      ]},
      {"type": 1, "elements": [
        {"dimension": {"kind": 16, "measure": 140, "mode": 1, "charSize": [2.5, 2.5, 1], "arrows": [[3, 1], [3, 1]], "points": [[-65, 85], [75, 85], [5, 97]]}},
        {"dimension": {"kind": 16, "measure": 90, "mode": 1, "charSize": [2.5, 2.5, 1], "arrows": [[3, 1], [3, 1]], "points": [[75, -5], [75, 85], [87, 40]]}},
        {"dimension": {"kind": 16, "measure": 110, "mode": 1, "charSize": [2.5, 2.5, 1], "arrows": [[3, 1], [3, 1]], "points": [[-50, -5], [60, -5], [5, -15]]}}
      ]},
      {"type": 2, "elements": [
        {"comment": {"kind": 33, "text": "브래킷  BRACKET PLATE  t=6  SS400   S=1:1", "at": [-65, -35], "angle": 0, "placement": 0, "charSize": [5, 5, 0, 8], "fields": {}}}
      ]},
      {"type": 2, "elements": [
        {"comment": {"kind": 33, "text": "NOTES", "at": [-65, -50], "angle": 0, "placement": 0, "charSize": [3.5, 3.5, 0, 5.6], "fields": {}}},
        {"comment": {"kind": 33, "text": "1. ALL DIMENSIONS IN MM.", "at": [-65, -55.6], "angle": 0, "placement": 0, "charSize": [3.5, 3.5, 0, 5.6], "fields": {}}},
        {"comment": {"kind": 33, "text": "2. HOLES 4-Ø13 THRU.", "at": [-65, -61.2], "angle": 0, "placement": 0, "charSize": [3.5, 3.5, 0, 5.6], "fields": {}}},
        {"comment": {"kind": 33, "text": "3. REMOVE BURRS AND SHARP EDGES.", "at": [-65, -66.8], "angle": 0, "placement": 0, "charSize": [3.5, 3.5, 0, 5.6], "fields": {}}}
      ]}
    ]},
    {"frame": 2, "origin": [0, 0], "segments": [
      {"type": 0, "elements": [
        {"line": [-105, -148.5, 105, -148.5]},
        {"line": [105, -148.5, 105, 148.5]},
        {"line": [105, 148.5, -105, 148.5]},
        {"line": [-105, 148.5, -105, -148.5]},
        {"line": [-85, -138.5, 95, -138.5]},
        {"line": [95, -138.5, 95, 138.5]},
        {"line": [95, 138.5, -85, 138.5]},
        {"line": [-85, 138.5, -85, -138.5]}
      ]},
      {"type": 0, "elements": [
        {"line": [-85, -138.5, 95, -138.5]},
        {"line": [95, -138.5, 95, -94.5]},
        {"line": [95, -94.5, -85, -94.5]},
        {"line": [-85, -94.5, -85, -138.5]},
        {"line": [-85, -130.5, 95, -130.5]},
        {"line": [-85, -122.5, 95, -122.5]},
        {"line": [-85, -110.5, 95, -110.5]},
        {"line": [-85, -102.5, 95, -102.5]},
        {"line": [-63, -138.5, -63, -130.5]},
        {"line": [-63, -130.5, -63, -122.5]},
        {"line": [-63, -122.5, -63, -110.5]},
        {"line": [5, -138.5, 5, -130.5]},
        {"line": [27, -138.5, 27, -130.5]},
        {"line": [5, -130.5, 5, -122.5]},
        {"line": [27, -130.5, 27, -122.5]}
      ]},
      {"type": 2, "elements": [
        {"comment": {"kind": 33, "text": "작성 DRAWN", "at": [-83, -135.75], "angle": 0, "placement": 0, "charSize": [2.5, 2.5, 0, 4], "fields": {}}}
      ]},
      {"type": 2, "elements": [
        {"comment": {"kind": 33, "text": "박지호", "at": [-61, -136.25], "angle": 0, "placement": 0, "charSize": [3.5, 3.5, 0, 5.6], "fields": {}}}
      ]},
      {"type": 2, "elements": [
        {"comment": {"kind": 33, "text": "도면번호 NO.", "at": [7, -135.75], "angle": 0, "placement": 0, "charSize": [2.5, 2.5, 0, 4], "fields": {}}}
      ]},
      {"type": 2, "elements": [
        {"comment": {"kind": 33, "text": "DJ-M-011", "at": [29, -136.25], "angle": 0, "placement": 0, "charSize": [3.5, 3.5, 0, 5.6], "fields": {}}}
      ]},
      {"type": 2, "elements": [
        {"comment": {"kind": 33, "text": "축척 SCALE", "at": [-83, -127.75], "angle": 0, "placement": 0, "charSize": [2.5, 2.5, 0, 4], "fields": {}}}
      ]},
      {"type": 2, "elements": [
        {"comment": {"kind": 33, "text": "1:1", "at": [-61, -128.25], "angle": 0, "placement": 0, "charSize": [3.5, 3.5, 0, 5.6], "fields": {}}}
      ]},
      {"type": 2, "elements": [
        {"comment": {"kind": 33, "text": "일자 DATE", "at": [7, -127.75], "angle": 0, "placement": 0, "charSize": [2.5, 2.5, 0, 4], "fields": {}}}
      ]},
      {"type": 2, "elements": [
        {"comment": {"kind": 33, "text": "2024-03-04", "at": [29, -128.25], "angle": 0, "placement": 0, "charSize": [3.5, 3.5, 0, 5.6], "fields": {}}}
      ]},
      {"type": 2, "elements": [
        {"comment": {"kind": 33, "text": "도면명 TITLE", "at": [-83, -117.75], "angle": 0, "placement": 0, "charSize": [2.5, 2.5, 0, 4], "fields": {}}}
      ]},
      {"type": 2, "elements": [
        {"comment": {"kind": 33, "text": "브래킷 BRACKET PLATE", "at": [-61, -119], "angle": 0, "placement": 0, "charSize": [5, 5, 0, 8], "fields": {}}}
      ]},
      {"type": 2, "elements": [
        {"comment": {"kind": 33, "text": "포장기 7호  PACKING LINE 7", "at": [-83, -108.25], "angle": 0, "placement": 0, "charSize": [3.5, 3.5, 0, 5.6], "fields": {}}}
      ]},
      {"type": 2, "elements": [
        {"comment": {"kind": 33, "text": "동진정밀  DONGJIN PRECISION", "at": [-83, -100.25], "angle": 0, "placement": 0, "charSize": [3.5, 3.5, 0, 5.6], "fields": {}}}
      ]}
    ]}
  ]
}
