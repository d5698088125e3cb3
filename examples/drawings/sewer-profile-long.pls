{
  "format": "vek-drawing",
  "version": 3,
  "scale": 0.01,
  "frameScale": 1,
  "paper": [1400, 297],
  "frames": [
    {"frame": 1, "origin": [8000, -17000], "segments": [
      {"type": 0, "elements": [
        {"line": [0, 4000, 20000, 5600]},
        {"line": [20000, 5600, 45000, 3800]},
        {"line": [45000, 3800, 70000, 6400]},
        {"line": [70000, 6400, 95000, 4800]},
        {"line": [95000, 4800, 120000, 6000]},
        {"line": [0, 1200, 120000, 0]},
        {"line": [0, 600, 120000, -600]},
        {"line": [0, -3000, 120000, -3000]},
        {"line": [0, -3000, 0, -2400]},
        {"line": [30000, -3000, 30000, -2400]},
        {"line": [60000, -3000, 60000, -2400]},
        {"line": [90000, -3000, 90000, -2400]},
        {"line": [120000, -3000, 120000, -2400]}
      ]},
      {"type": 0, "elements": [
        {"line": [-600, 300, 600, 300]},
        {"line": [600, 300, 600, 4000]},
        {"line": [600, 4000, -600, 4000]},
        {"line": [-600, 4000, -600, 300]},
        {"line": [29400, 0, 30600, 0]},
        {"line": [30600, 0, 30600, 4880]},
        {"line": [30600, 4880, 29400, 4880]},
        {"line": [29400, 4880, 29400, 0]},
        {"line": [59400, -300, 60600, -300]},
        {"line": [60600, -300, 60600, 5360]},
        {"line": [60600, 5360, 59400, 5360]},
        {"line": [59400, 5360, 59400, -300]},
        {"line": [89400, -600, 90600, -600]},
        {"line": [90600, -600, 90600, 5120]},
        {"line": [90600, 5120, 89400, 5120]},
        {"line": [89400, 5120, 89400, -600]},
        {"line": [119400, -900, 120600, -900]},
        {"line": [120600, -900, 120600, 6000]},
        {"line": [120600, 6000, 119400, 6000]},
        {"line": [119400, 6000, 119400, -900]}
      ]},
      {"type": 1, "elements": [
        {"dimension": {"kind": 16, "measure": 30000, "mode": 1, "charSize": [2.5, 2.5, 1], "arrows": [[3, 1], [3, 1]], "points": [[0, -3000], [30000, -3000], [15000, -6000]]}},
        {"dimension": {"kind": 16, "measure": 30000, "mode": 1, "charSize": [2.5, 2.5, 1], "arrows": [[3, 1], [3, 1]], "points": [[30000, -3000], [60000, -3000], [45000, -6000]]}},
        {"dimension": {"kind": 16, "measure": 30000, "mode": 1, "charSize": [2.5, 2.5, 1], "arrows": [[3, 1], [3, 1]], "points": [[60000, -3000], [90000, -3000], [75000, -6000]]}},
        {"dimension": {"kind": 16, "measure": 30000, "mode": 1, "charSize": [2.5, 2.5, 1], "arrows": [[3, 1], [3, 1]], "points": [[90000, -3000], [120000, -3000], [105000, -6000]]}}
      ]},
      {"type": 2, "elements": [
        {"comment": {"kind": 33, "text": "No.0+000  MH-1", "at": [800, -4500], "angle": 0, "placement": 0, "charSize": [3.5, 3.5, 0, 5.6], "fields": {}}}
      ]},
      {"type": 2, "elements": [
        {"comment": {"kind": 33, "text": "No.30+000  MH-2", "at": [30800, -4500], "angle": 0, "placement": 0, "charSize": [3.5, 3.5, 0, 5.6], "fields": {}}}
      ]},
      {"type": 2, "elements": [
        {"comment": {"kind": 33, "text": "No.60+000  MH-3", "at": [60800, -4500], "angle": 0, "placement": 0, "charSize": [3.5, 3.5, 0, 5.6], "fields": {}}}
      ]},
      {"type": 2, "elements": [
        {"comment": {"kind": 33, "text": "No.90+000  MH-4", "at": [90800, -4500], "angle": 0, "placement": 0, "charSize": [3.5, 3.5, 0, 5.6], "fields": {}}}
      ]},
      {"type": 2, "elements": [
        {"comment": {"kind": 33, "text": "No.120+000  MH-5", "at": [120800, -4500], "angle": 0, "placement": 0, "charSize": [3.5, 3.5, 0, 5.6], "fields": {}}}
      ]},
      {"type": 2, "elements": [
        {"comment": {"kind": 33, "text": "우수관로 종단면도  STORM SEWER PROFILE  S=1:100", "at": [0, 10000], "angle": 0, "placement": 0, "charSize": [7, 7, 0, 11.2], "fields": {}}}
      ]},
      {"type": 2, "elements": [
        {"comment": {"kind": 33, "text": "관로 D600 흄관, 구배 1.0 %", "at": [0, 8500], "angle": 0, "placement": 0, "charSize": [3.5, 3.5, 0, 5.6], "fields": {}}},
        {"comment": {"kind": 33, "text": "PIPE D600, FALL 1.0 %", "at": [0, 7940], "angle": 0, "placement": 0, "charSize": [3.5, 3.5, 0, 5.6], "fields": {}}}
      ]}
    ]},
    {"frame": 2, "origin": [0, 0], "segments": [
      {"type": 0, "elements": [
        {"line": [0, -297, 1400, -297]},
        {"line": [1400, -297, 1400, 0]},
        {"line": [1400, 0, 0, 0]},
        {"line": [0, 0, 0, -297]},
        {"line": [20, -287, 1390, -287]},
        {"line": [1390, -287, 1390, -10]},
        {"line": [1390, -10, 20, -10]},
        {"line": [20, -10, 20, -287]}
      ]},
      {"type": 0, "elements": [
        {"line": [1210, -287, 1390, -287]},
        {"line": [1390, -287, 1390, -243]},
        {"line": [1390, -243, 1210, -243]},
        {"line": [1210, -243, 1210, -287]},
        {"line": [1210, -279, 1390, -279]},
        {"line": [1210, -271, 1390, -271]},
        {"line": [1210, -259, 1390, -259]},
        {"line": [1210, -251, 1390, -251]},
        {"line": [1232, -287, 1232, -279]},
        {"line": [1232, -279, 1232, -271]},
        {"line": [1232, -271, 1232, -259]},
        {"line": [1300, -287, 1300, -279]},
        {"line": [1322, -287, 1322, -279]},
        {"line": [1300, -279, 1300, -271]},
        {"line": [1322, -279, 1322, -271]}
      ]},
      {"type": 2, "elements": [
        {"comment": {"kind": 33, "text": "작성 DRAWN", "at": [1212, -284.25], "angle": 0, "placement": 0, "charSize": [2.5, 2.5, 0, 4], "fields": {}}}
      ]},
      {"type": 2, "elements": [
        {"comment": {"kind": 33, "text": "정하늘", "at": [1234, -284.75], "angle": 0, "placement": 0, "charSize": [3.5, 3.5, 0, 5.6], "fields": {}}}
      ]},
      {"type": 2, "elements": [
        {"comment": {"kind": 33, "text": "도면번호 NO.", "at": [1302, -284.25], "angle": 0, "placement": 0, "charSize": [2.5, 2.5, 0, 4], "fields": {}}}
      ]},
      {"type": 2, "elements": [
        {"comment": {"kind": 33, "text": "C-110", "at": [1324, -284.75], "angle": 0, "placement": 0, "charSize": [3.5, 3.5, 0, 5.6], "fields": {}}}
      ]},
      {"type": 2, "elements": [
        {"comment": {"kind": 33, "text": "축척 SCALE", "at": [1212, -276.25], "angle": 0, "placement": 0, "charSize": [2.5, 2.5, 0, 4], "fields": {}}}
      ]},
      {"type": 2, "elements": [
        {"comment": {"kind": 33, "text": "1:100", "at": [1234, -276.75], "angle": 0, "placement": 0, "charSize": [3.5, 3.5, 0, 5.6], "fields": {}}}
      ]},
      {"type": 2, "elements": [
        {"comment": {"kind": 33, "text": "일자 DATE", "at": [1302, -276.25], "angle": 0, "placement": 0, "charSize": [2.5, 2.5, 0, 4], "fields": {}}}
      ]},
      {"type": 2, "elements": [
        {"comment": {"kind": 33, "text": "2024-05-20", "at": [1324, -276.75], "angle": 0, "placement": 0, "charSize": [3.5, 3.5, 0, 5.6], "fields": {}}}
      ]},
      {"type": 2, "elements": [
        {"comment": {"kind": 33, "text": "도면명 TITLE", "at": [1212, -266.25], "angle": 0, "placement": 0, "charSize": [2.5, 2.5, 0, 4], "fields": {}}}
      ]},
      {"type": 2, "elements": [
        {"comment": {"kind": 33, "text": "우수관로 종단면도 SEWER PROFILE", "at": [1234, -267.5], "angle": 0, "placement": 0, "charSize": [5, 5, 0, 8], "fields": {}}}
      ]},
      {"type": 2, "elements": [
        {"comment": {"kind": 33, "text": "새봄마을 주택단지  SAEBOM VILLAGE HOUSING", "at": [1212, -256.75], "angle": 0, "placement": 0, "charSize": [3.5, 3.5, 0, 5.6], "fields": {}}}
      ]},
      {"type": 2, "elements": [
        {"comment": {"kind": 33, "text": "한빛설계사무소  HANBIT DESIGN OFFICE", "at": [1212, -248.75], "angle": 0, "placement": 0, "charSize": [3.5, 3.5, 0, 5.6], "fields": {}}}
      ]}
    ]}
  ]
}
