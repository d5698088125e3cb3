{
  "format": "vek-drawing",
  "version": 3,
  "scale": 0.01,
  "frameScale": 1,
  "paper": [1189, 841],
  "frames": [
    {"frame": 1, "origin": [0, 0], "segments": [
    ]},
    {"frame": 2, "origin": [0, 0], "segments": [
    ]}
  ]
}
